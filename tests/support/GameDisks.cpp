/*
 * Makes game folders under a Games folder on the test drives and takes them away again. The folder
 * name joins the process id and a counter, so two objects or two test processes get different
 * folders. Create notes the drives it used, and the destructor walks that list. RegisterGame
 * creates a copy and then stores its folder in a client record.
 */
#include "GameDisks.h"

#include "CafeClient.h"
#include "TestFiles.h"
#include "base/Handles.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

namespace kickoff::test {

namespace {

std::atomic<unsigned> g_counter{0};
constexpr const wchar_t* kMarkerFolder = L"\\6d61726b65722e6469736b2e726f6f74";
constexpr const wchar_t* kMarkerFile = L"\\6d61726b65722e6469736b2e726f6f74.fpt";
// 2024-01-01 00:00:00 UTC in seconds since 1601, the base of marker times.
constexpr std::int64_t kBaseSeconds = 13348540800;

}  // namespace

GameCopies::GameCopies()
    : name_(L"Games\\kt-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(g_counter++))
{
}

GameCopies::~GameCopies()
{
    for (wchar_t drive : drives_) {
        RemoveTree(On(drive));
        // The shared Games folder goes too once no other copy is left in it.
        RemoveDirectoryW((std::wstring(1, drive) + L":\\Games").c_str());
    }
}

std::wstring GameCopies::On(wchar_t drive) const
{
    return std::wstring(1, drive) + L":\\" + name_;
}

void GameCopies::Create(wchar_t drive, std::optional<std::int64_t> markerSeconds)
{
    const std::wstring dir = On(drive);
    CreateDirectoryW((std::wstring(1, drive) + L":\\Games").c_str(), nullptr);
    // A folder that is already there is accepted, while any other failure throws.
    if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        throw std::runtime_error("cannot create " + Narrow(dir));
    }
    // Noted before the marker is written, so that a throw further down still leaves the folder to
    // the destructor.
    drives_.push_back(drive);
    if (!markerSeconds) {
        return;
    }
    CreateDirectoryW((dir + kMarkerFolder).c_str(), nullptr);
    const std::wstring marker = dir + kMarkerFolder + kMarkerFile;
    UniqueFile file(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) {
        throw std::runtime_error("cannot create " + Narrow(marker));
    }
    // FILETIME counts 100 ns steps, 10,000,000 to the second, in two 32-bit halves: a marker time
    // of 0 gives 133485408000000000.
    const std::uint64_t ticks = static_cast<std::uint64_t>(kBaseSeconds + *markerSeconds) * 10000000u;
    FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SetFileTime(file.get(), nullptr, nullptr, &time);
}

std::wstring RegisterGame(CafeClient& client, GameCopies& copies, int gid, wchar_t drive)
{
    copies.Create(drive);
    client.SetGameRecord(gid, L"g|" + copies.On(drive) + L"|x");
    return copies.On(drive) + L"\\";
}

}  // namespace kickoff::test
