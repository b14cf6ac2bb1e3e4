#pragma once
// What the code under test started and did not wait for (Regedit.exe, cmd.exe, a recorder
// told to sleep): processes found by their parent's id and file name and waited for, and the
// records of recorder copies awaited until they are all written.

#include "base/ProcessList.h"
#include "Recorder.h"
#include "base/Handles.h"

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace kickoff::test {

// The ids of the running processes whose parent is `parent` and whose file name is `exeName`
// (any letter case). Name the programs: a test process may also be the parent of Wine's
// background programs (its desktop, or its services after a server restart), which stay.
inline std::vector<DWORD> ChildProcessIds(DWORD parent, const std::wstring& exeName)
{
    std::vector<DWORD> ids;
    (void)ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (entry.th32ParentProcessID == parent && lstrcmpiW(entry.szExeFile, exeName.c_str()) == 0) {
            ids.push_back(entry.th32ProcessID);
        }
        return true;
    });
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

// WaitForChildProcesses for each of several programs.
inline bool WaitForChildProcesses(DWORD parent, std::initializer_list<const wchar_t*> exeNames,
                                  DWORD timeoutMs = 30000)
{
    bool ended = true;
    for (const wchar_t* exeName : exeNames) {
        ended = WaitForChildProcesses(parent, exeName, timeoutMs) && ended;
    }
    return ended;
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
