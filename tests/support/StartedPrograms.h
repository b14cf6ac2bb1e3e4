#pragma once
// What the code under test started and did not wait for (Regedit.exe, cmd.exe, a recorder
// told to sleep): processes found by their parent's id and file name and waited for, and the
// records of recorder copies awaited until they are all written.

#include "Recorder.h"
#include "base/Handles.h"

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

namespace kickoff::test {

// The ids of the running processes whose parent is `parent` and whose file name is `exeName`
// (any letter case). An empty name matches every child but Wine's desktop program
// (explorer.exe), which the first shell call of a process starts and which stays for good.
inline std::vector<DWORD> ChildProcessIds(DWORD parent, const std::wstring& exeName)
{
    std::vector<DWORD> ids;
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return ids;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        const bool named = exeName.empty() ? lstrcmpiW(entry.szExeFile, L"explorer.exe") != 0
                                           : lstrcmpiW(entry.szExeFile, exeName.c_str()) == 0;
        if (entry.th32ParentProcessID == parent && named) {
            ids.push_back(entry.th32ProcessID);
        }
        entry.dwSize = sizeof(entry);
    }
    return ids;
}

// Waits until no such child runs any more; false when one still runs after `timeoutMs`.
inline bool WaitForChildProcesses(DWORD parent, const std::wstring& exeName, DWORD timeoutMs = 30000)
{
    const DWORD begin = GetTickCount();
    for (;;) {
        const std::vector<DWORD> ids = ChildProcessIds(parent, exeName);
        if (ids.empty()) {
            return true;
        }
        const DWORD elapsed = GetTickCount() - begin;
        if (elapsed >= timeoutMs) {
            return false;
        }
        UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, ids.front()));
        if (process) {
            WaitForSingleObject(process.get(), timeoutMs - elapsed);
        } else {
            Sleep(10);
        }
    }
}

// The records of a recorder copy once there are `count` of them, or what there is after
// `timeoutMs` (a program started through the shell or a batch file records a moment later).
inline std::vector<RecordedStart> WaitForRecords(const std::wstring& recordFile, std::size_t count,
                                                 DWORD timeoutMs = 30000)
{
    const DWORD begin = GetTickCount();
    for (;;) {
        std::vector<RecordedStart> records = ReadRecords(recordFile);
        if (records.size() >= count || GetTickCount() - begin >= timeoutMs) {
            return records;
        }
        Sleep(20);
    }
}

}  // namespace kickoff::test
