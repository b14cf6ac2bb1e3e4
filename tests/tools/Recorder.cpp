// A program that records how it was started: its command line, working folder, parent
// process id and own path, appended to a record file (format in tests/support/RecordFormat.h).
// Copied under the name of a program a test expects to be started (setup.exe, cmd.exe, ...),
// it lets the test assert what was started, not only what was logged. Then it exits with
// the code it is told, optionally after a wait.
#include "base/ProcessList.h"
#include "RecordFormat.h"
#include "base/Handles.h"
#include "base/TextEncoding.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

namespace record = kickoff::test::record;

std::wstring ModulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring CurrentDirectory()
{
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring dir(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, dir.data());
    dir.resize(length < size ? length : 0);
    return dir;
}

std::wstring Variable(const wchar_t* name, bool& set)
{
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    set = size > 0;
    if (!set) {
        return {};
    }
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

DWORD ParentProcessId()
{
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    (void)kickoff::ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (entry.th32ProcessID != self) {
            return true;
        }
        parent = entry.th32ParentProcessID;
        return false;
    });
    return parent;
}

// A decimal number, with an optional minus sign (-1 is exit code 0xFFFFFFFF).
bool ParseNumber(const std::wstring& text, DWORD& number)
{
    const wchar_t* begin = text.c_str();
    while (*begin == L' ' || *begin == L'\t') {
        ++begin;
    }
    wchar_t* end = nullptr;
    const long long value = std::wcstoll(begin, &end, 10);
    if (end == begin) {
        return false;
    }
    number = static_cast<DWORD>(value);
    return true;
}

// The text of a small file of ASCII digits; false when it cannot be read.
bool ReadSmallFile(const std::wstring& path, std::wstring& text)
{
    const kickoff::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    char bytes[64] = {};
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes, sizeof(bytes) - 1, &read, nullptr)) {
        return false;
    }
    text.assign(bytes, bytes + read);
    return true;
}

// Appends the record with one write; a second recorder writing at the same time waits.
bool AppendRecord(const std::wstring& path, const std::wstring& recordText)
{
    kickoff::UniqueFile file;
    for (int attempt = 0; attempt < 200; ++attempt) {
        file.reset(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file || GetLastError() != ERROR_SHARING_VIOLATION) {
            break;
        }
        Sleep(10);
    }
    if (!file) {
        return false;
    }
    const std::string bytes = kickoff::Utf16LeFromWide(recordText);
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const std::wstring self = ModulePath();

    std::wstring recordText;
    for (const std::wstring& field : {std::wstring(record::kMarker), std::wstring(GetCommandLineW()),
                                      CurrentDirectory(), std::to_wstring(ParentProcessId()), self}) {
        recordText += field;
        recordText += L'\0';
    }
    bool set = false;
    std::wstring recordFile = Variable(record::kFileVariable, set);
    if (!set || recordFile.empty()) {
        recordFile = self + record::kRecordFileSuffix;
    }
    if (!AppendRecord(recordFile, recordText)) {
        return static_cast<int>(record::kWriteFailedExitCode);
    }

    DWORD exitCode = 0;
    std::wstring text;
    if (!(ReadSmallFile(self + record::kExitFileSuffix, text) && ParseNumber(text, exitCode))) {
        text = Variable(record::kExitVariable, set);
        if (!(set && ParseNumber(text, exitCode))) {
            exitCode = 0;
        }
    }
    DWORD sleep = 0;
    text = Variable(record::kSleepVariable, set);
    if (set && ParseNumber(text, sleep) && sleep > 0 && sleep < 0x80000000u) {
        Sleep(sleep);
    }
    return static_cast<int>(exitCode);
}
