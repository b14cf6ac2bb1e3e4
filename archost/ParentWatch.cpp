#include "archost/ParentWatch.h"

#include <tlhelp32.h>

namespace archost {

namespace {

// The id of the process that started this one; 0 when the list does not say.
DWORD StarterProcessId() noexcept
{
    const UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return 0;
    }
    const DWORD self = GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == self) {
            return entry.th32ParentProcessID;
        }
    }
    return 0;
}

[[nodiscard]] bool CreationTime(HANDLE process, ULONGLONG& time) noexcept
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return false;
    }
    time = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    return true;
}

}  // namespace

void ParentWatch::Attach() noexcept
{
    const DWORD id = StarterProcessId();
    if (id == 0) {
        return;
    }
    UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process) {
        // No process has that id any more: the starter ended before the host looked.
        gone_ = GetLastError() == ERROR_INVALID_PARAMETER;
        return;
    }
    // Process ids are reused: one created after the host cannot be the one that started it.
    ULONGLONG parentCreated = 0;
    ULONGLONG selfCreated = 0;
    if (CreationTime(process.get(), parentCreated) && CreationTime(GetCurrentProcess(), selfCreated) &&
        parentCreated > selfCreated) {
        gone_ = true;
        return;
    }
    process_ = std::move(process);
}

bool ParentWatch::Gone() const noexcept
{
    if (!gone_ && process_ && WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0) {
        gone_ = true;
    }
    return gone_;
}

}  // namespace archost
