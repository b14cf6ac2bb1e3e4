#pragma once
// The running processes as a toolhelp snapshot lists them. Header-only and needing no more
// than the owner types: Recorder.exe walks it without the test support library.

#include "base/Handles.h"

#include <windows.h>
#include <tlhelp32.h>

namespace kickoff::test {

// Calls visit(entry) for each running process until it returns false. Visits none when no
// snapshot can be taken.
template <typename Visit>
void ForEachProcess(Visit visit)
{
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        if (!visit(static_cast<const PROCESSENTRY32W&>(entry))) {
            return;
        }
        entry.dwSize = sizeof(entry);
    }
}

}  // namespace kickoff::test
