/*
 * Decides whether a launch may go on, by looking for a known process name and then for a known
 * service name. The service manager is asked only if no process matched, and the first match of
 * either kind settles the answer. Only when both searches fail is the user told and the failure
 * logged.
 */
#include "app/ClientProbe.h"

#include "base/Handles.h"
#include "base/Logger.h"
#include "base/ProcessList.h"

#include <winsvc.h>

namespace kickoff {

namespace {

constexpr const wchar_t* kMenuProcesses[] = {L"seatmenu64.exe", L"deskmenu.exe"};
constexpr const wchar_t* kClientServices[] = {L"seatclient", L"deskclient", L"vdiskdrv"};

bool MenuProcessRuns()
{
    bool found = false;
    ForEachProcess([&found](const PROCESSENTRY32W& entry) {
        for (const wchar_t* name : kMenuProcesses) {
            if (lstrcmpiW(entry.szExeFile, name) == 0) {
                found = true;
                return false;
            }
        }
        return true;
    });
    return found;
}

bool ClientServiceExists()
{
    for (const wchar_t* name : kClientServices) {
        UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
        // A manager that cannot be opened counts as no match for this name, and the next name
        // tries again.
        if (!manager) {
            continue;
        }
        // Existence is enough: the service's state plays no part.
        UniqueService service(OpenServiceW(manager.get(), name, SERVICE_QUERY_STATUS));
        if (service) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ProbeClientEnvironment()
{
    if (MenuProcessRuns() || ClientServiceExists()) {
        return true;
    }
    MessageBoxW(GetActiveWindow(), L"Failed to execute due to abnormal environment!", L"Kickoff", MB_ICONERROR);
    Logger::Instance().Print(Error, L"Not Exist Client Service");
    // Set after the message box and the log call, since either could overwrite the last-error
    // value the caller may read.
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);  // neither a menu process nor a client service
    return false;
}

}  // namespace kickoff
