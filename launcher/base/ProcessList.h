#pragma once
// The running processes as a toolhelp snapshot lists them. Header-only and needing no more
// than the owner types, so that small helper programs can walk it too.

#include "base/Handles.h"

#include <windows.h>
#include <tlhelp32.h>

namespace kickoff {

// Calls visit(entry) for each running process until it returns false. False (with the
// last-error code) when no snapshot can be taken; nothing is visited then.
template <typename Visit>
bool ForEachProcess(Visit visit)
{
    const UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        if (!visit(static_cast<const PROCESSENTRY32W&>(entry))) {
            break;
        }
        entry.dwSize = sizeof(entry);
    }
    return true;
}

}  // namespace kickoff
