#pragma once
// Fixture of the document edit task tests: a temporary folder, the log in a file, and a game
// with id 12 on drive D: for values with game-id variables.

#include "CafeClient.h"
#include "GameDisks.h"
#include "LoggedTest.h"
#include "base/Handles.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kickoff::test {

class DocumentTaskTest : public LoggedTest {
protected:
    // Registers game 12 on D: and returns its folder (ending with a backslash).
    std::wstring AddGame12() { return RegisterGame(client, game, 12, L'D'); }

    // After an edit of `path` whose write failed on the full drive: the original bytes are
    // back, the restore is logged, and the task's summary says "Fail" with the write's error.
    void ExpectRestored(const std::wstring& path, const std::string& original, const std::wstring& taskName,
                        const std::wstring& summaryStart)
    {
        EXPECT_EQ(ReadBytes(path), original);
        const std::vector<std::wstring> lines = LogLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], L"[Error] " + taskName + L" Restore Original Success : " + path + L", Error=0");
        EXPECT_EQ(lines[1].rfind(summaryStart, 0), 0u) << Narrow(lines[1]);
        EXPECT_NE(lines[1], summaryStart + L"0");
    }

    CafeClient client;
    GameCopies game;
};

// Opens a file for reading as another program would, so that it can be read but not
// rewritten while the owner lives.
inline UniqueFile HoldForReading(const std::wstring& path)
{
    return UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

// A folder on one of the test drives whose writes fail (scripts/wine-run.sh): T: is a tiny
// filesystem, R: a read-only view of W:. Removed again on destruction.
class FailingDrive {
public:
    // Whether T: is really a tiny filesystem (not when the prefix could not mount one).
    static bool TinyDriveReady()
    {
        ULARGE_INTEGER total{};
        return GetDiskFreeSpaceExW(L"T:\\", nullptr, &total, nullptr) && total.QuadPart < 1024 * 1024;
    }
    static bool ReadOnlyDriveReady()
    {
        const std::wstring probe = L"W:\\kickoff-probe";
        WriteBytes(probe, "x");
        const bool readOnly =
            !UniqueFile(CreateFileW(L"R:\\kickoff-probe", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) &&
            FileExists(L"R:\\kickoff-probe");
        DeleteFileW(probe.c_str());
        return readOnly;
    }

    explicit FailingDrive(wchar_t drive)
        : folder_(std::wstring(1, drive) + L":\\kt-" + std::to_wstring(GetCurrentProcessId()) + L"\\")
    {
        CreateDirectoryW(folder_.c_str(), nullptr);
    }
    ~FailingDrive() { RemoveTree(folder_); }

    [[nodiscard]] const std::wstring& folder() const { return folder_; }

    // Writes a file of that name into the folder, then fills the drive up.
    std::wstring PlaceAndFill(const std::wstring& name, const std::string& bytes)
    {
        const std::wstring path = folder_ + name;
        WriteBytes(path, bytes);
        FillUp();
        return path;
    }

    // Fills the drive with a file until no byte more fits.
    void FillUp()
    {
        UniqueFile file(
            CreateFileW((folder_ + L"filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file.valid());
        const std::string chunk(512, 'f');
        DWORD written = 0;
        while (WriteFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) &&
               written == chunk.size()) {
        }
    }

private:
    std::wstring folder_;
};

}  // namespace kickoff::test
