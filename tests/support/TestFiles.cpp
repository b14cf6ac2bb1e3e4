/*
 * Makes throwaway folders, reads and writes whole files as bytes, and turns a UTF-16LE log into
 * lines a test can compare. ReadLog takes the bytes from ReadBytes, decodes them, cuts them at CR
 * LF, strips the time stamps and sorts each line through IsTimingLine. RunTimingsOf then picks the
 * run's figures from the lines sorted out that way, using the same Digits and Skip cursor helpers
 * as ParseTimingLine. The only state shared between calls is the counter behind the folder names.
 */
#include "TestFiles.h"

#include "base/Handles.h"
#include "base/TextEncoding.h"

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kickoff::test {

namespace {

// Atomic, so that two threads making folders within the same clock tick still get different names.
std::atomic<unsigned> g_tempCounter{0};

bool IsTimeStamp(const std::wstring& line)
{
    // "HH:MM:SS " is nine characters, and this check must come first because the indexes below
    // reach up to 8. Only the shape is tested: "99:99:99 " passes too.
    if (line.size() < 9) {
        return false;
    }
    for (int i : {0, 1, 3, 4, 6, 7}) {
        if (line[i] < L'0' || line[i] > L'9') {
            return false;
        }
    }
    return line[2] == L':' && line[5] == L':' && line[8] == L' ';
}

}  // namespace

TempDir::TempDir(const std::wstring& prefix)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    for (;;) {
        // The counter moves on with every attempt, so a retry after a name clash tries a new name.
        path_ = std::wstring(temp) + prefix + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(g_tempCounter++) + L"\\";
        if (CreateDirectoryW(path_.c_str(), nullptr)) {
            return;
        }
        // Only a clash is worth another try; any other error, such as a missing temp folder, would
        // come back each time and loop for ever.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            throw std::runtime_error("cannot create a temporary folder");
        }
    }
}

TempDir::~TempDir()
{
    RemoveTree(path_);
}

void RemoveTree(const std::wstring& path)
{
    // With an error code the file system calls report failures here instead of throwing, which
    // matters because ~TempDir calls this. A path that does not exist just ends the loop at once.
    std::error_code error;
    // Read-only files would stop remove_all: clear the attribute first.
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(path, error);
}

void CopyTree(const std::wstring& from, const std::wstring& to)
{
    // Through FindFirstFileW rather than std::filesystem::copy, which copies nothing from a
    // folder on Wine's Z: drive.
    const auto slash = [](const std::wstring& dir) { return dir.empty() || dir.back() == L'\\' ? dir : dir + L'\\'; };
    const std::wstring source = slash(from);
    const std::wstring target = slash(to);
    // The result is not checked because the target may already exist. Only the last folder of the
    // path is created, so its parent must be there.
    CreateDirectoryW(target.c_str(), nullptr);
    WIN32_FIND_DATAW entry{};
    UniqueFind find(FindFirstFileW((source + L"*").c_str(), &entry));
    if (!find) {
        throw std::runtime_error("cannot list " + Narrow(source));
    }
    do {
        const std::wstring name = entry.cFileName;
        // The pattern "*" also yields these two; following them would recurse into the same folder
        // or climb to its parent.
        if (name == L"." || name == L"..") {
            continue;
        }
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CopyTree(source + name, target + name);
        } else if (!CopyFileW((source + name).c_str(), (target + name).c_str(), FALSE)) {
            throw std::runtime_error("cannot copy " + Narrow(source + name));
        }
    } while (FindNextFileW(find.get(), &entry));
}

bool FileExists(const std::wstring& path)
{
    // True for a folder as well as a file.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadBytes(const std::wstring& path)
{
    // Binary mode keeps CR LF pairs as they are, which ReadLog's line-end check relies on. A file
    // that cannot be opened reads as an empty string.
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + Narrow(path));
    }
}

void WriteUtf16(const std::wstring& path, const std::wstring& text)
{
    WriteBytes(path, "\xFF\xFE" + Utf16LeFromWide(text));
}

std::wstring ProgramDir()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path);
    // Keeps the backslash: "C:\t\a.exe" gives "C:\t\".
    return dir.substr(0, dir.find_last_of(L'\\') + 1);
}

std::wstring CurrentDirectory()
{
    wchar_t buffer[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, buffer);
    return buffer;
}

std::pair<std::uint32_t, std::uint64_t> FileIdentity(const std::wstring& path)
{
    // Access 0 asks for attributes only, and backup semantics are what let a folder be opened too.
    UniqueFile file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) {
        return {0, 0};
    }
    // The two halves form one 64-bit index: high 1 and low 2 give 0x100000002.
    return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

namespace {

// The digits at `at` of `text`, advancing `at` past them; -1 when there are none.
long long Digits(const std::wstring& text, std::size_t& at)
{
    const std::size_t begin = at;
    long long value = 0;
    // Eighteen digits always fit a long long. A longer number leaves its remaining digits unread,
    // so in ParseTimingLine the Skip of " ms" fails and the line is rejected.
    while (at < text.size() && at - begin < 18 && text[at] >= L'0' && text[at] <= L'9') {
        value = value * 10 + (text[at++] - L'0');
    }
    return at > begin ? value : -1;
}

// Whether `text` holds `part` at `at`, advancing `at` past it.
bool Skip(const std::wstring& text, std::size_t& at, const wchar_t* part)
{
    const std::size_t length = std::wcslen(part);
    // On a mismatch the position stays put, so a caller can go on from the same place.
    if (text.compare(at, length, part) != 0) {
        return false;
    }
    at += length;
    return true;
}

// "[Info] <what> Took <n> ms", the run's last line with its waits after it: <n>, or -1 for
// any other line. Read by hand: a regular expression recurses once per character of a line,
// and the log's lines may be thousands long.
long long ParseTimingLine(const std::wstring& line)
{
    std::size_t at = 0;
    if (!Skip(line, at, L"[Info] ")) {
        return -1;
    }
    // Searches from the end, so the <what> part may itself contain " Took ".
    const std::size_t took = line.rfind(L" Took ");
    // After the prefix the position is 7; a match at 7 or before means <what> is empty, as in
    // "[Info] Took 5 ms".
    if (took == std::wstring::npos || took <= at) {
        return -1;
    }
    at = took;
    Skip(line, at, L" Took ");
    const long long ms = Digits(line, at);
    if (ms < 0 || !Skip(line, at, L" ms")) {
        return -1;
    }
    if (at == line.size()) {
        return ms;
    }
    // Each step moves the position for the next, so the order must follow the text. "[Info] Run
    // Took 900 ms, Prerequisite Wait 20 ms, Report Wait 5 ms" gives 900; a missing part or
    // trailing text gives -1.
    const bool waits = Skip(line, at, L", Prerequisite Wait ") && Digits(line, at) >= 0 && Skip(line, at, L" ms") &&
                       Skip(line, at, L", Report Wait ") && Digits(line, at) >= 0 && Skip(line, at, L" ms");
    return waits && at == line.size() ? ms : -1;
}

}  // namespace

bool IsTimingLine(const std::wstring& line)
{
    // Zero counts: a step may take 0 ms.
    return ParseTimingLine(line) >= 0;
}

long long TookMs(const std::wstring& line)
{
    return ParseTimingLine(line);
}

RunTimings RunTimingsOf(const LogContents& log)
{
    RunTimings timings;
    for (const std::wstring& line : log.timings) {
        std::size_t at = 0;
        if (!Skip(line, at, L"[Info] Run Took ")) {
            continue;
        }
        timings.run = Digits(line, at);
        // If the line ends after the run's time, this Skip fails and the position stays on " ms",
        // so both waits read as -1.
        Skip(line, at, L" ms, Prerequisite Wait ");
        timings.prerequisiteWait = Digits(line, at);
        Skip(line, at, L" ms, Report Wait ");
        timings.reportWait = Digits(line, at);
    }
    return timings;
}

LogContents ReadLog(const std::wstring& path)
{
    LogContents log;
    if (!FileExists(path)) {
        return log;
    }
    log.exists = true;
    const std::string bytes = ReadBytes(path);
    // An odd last byte shows as a character of its own at the end of the last line.
    std::wstring text = WideFromUtf16Le(bytes);
    if (bytes.size() % 2 != 0) {
        log.crlfOnly = false;
    }
    // The mark has to go before the lines are cut, or the first line would fail the time stamp
    // check.
    if (!text.empty() && text[0] == 0xFEFF) {
        log.hasBom = true;
        text.erase(0, 1);
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(L"\r\n", start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // Text that ends in CR LF leaves the loop without adding an empty last line, so reaching
        // the end here means the final line is unterminated. A lone CR or LF stays inside its
        // line.
        if (end == std::wstring::npos || line.find_first_of(L"\r\n") != std::wstring::npos) {
            log.crlfOnly = false;
        }
        log.rawLines.push_back(line);
        const std::wstring unstamped = IsTimeStamp(line) ? line.substr(9) : line;
        log.allLines.push_back(unstamped);
        (IsTimingLine(unstamped) ? log.timings : log.lines).push_back(unstamped);
        if (end == std::wstring::npos) {
            break;
        }
        start = end + 2;
    }
    return log;
}

std::string Narrow(const std::wstring& text)
{
    // The first call only measures. The length is passed explicitly, so no terminator is counted,
    // and empty text gives 0 and an empty result.
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), bytes, nullptr,
                            nullptr);
    }
    return out;
}

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

}  // namespace kickoff::test
