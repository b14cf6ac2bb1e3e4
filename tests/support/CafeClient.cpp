/*
 * Sets up and clears machine-wide state: processes, services and a registry key under
 * HKEY_LOCAL_MACHINE. The constructor clears by fixed names; the creating methods then note what
 * they made in the object's members, and the destructor works through those notes. It ends the
 * processes before it removes the folder, because the program file of a running process cannot be
 * deleted. Since that state belongs to the whole seat, constructing a second object wipes the
 * client key of the first. Setup steps that fail throw through Require, while clearing ignores
 * failures, as there is often nothing to clear.
 */
#include "CafeClient.h"

#include "TestFiles.h"
#include "base/Handles.h"
#include "base/ProcessList.h"


#include <stdexcept>
#include <utility>

namespace kickoff::test {

namespace {

constexpr const wchar_t* kMenuNames[] = {L"seatmenu64.exe", L"deskmenu.exe"};
constexpr const wchar_t* kServiceNames[] = {L"seatclient", L"deskclient", L"vdiskdrv"};

// Reads GetLastError only on failure, so the checked call must be the last one that set it.
// Registry functions return their status instead; their callers store it with SetLastError first.
void Require(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string(what) + " failed, error " + std::to_string(GetLastError()));
    }
}

void KillProcessesNamed(const wchar_t* name)
{
    (void)ForEachProcess([name](const PROCESSENTRY32W& entry) {
        if (lstrcmpiW(entry.szExeFile, name) == 0) {
            // SYNCHRONIZE is needed for the wait below; PROCESS_TERMINATE alone does not allow it.
            // A process that cannot be opened is passed over.
            UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
            if (process) {
                TerminateProcess(process.get(), 0);
                // TerminateProcess returns before the process has ended, so up to 5 seconds are
                // given for it to go.
                WaitForSingleObject(process.get(), 5000);
            }
        }
        return true;
    });
}

void DeleteServiceNamed(const wchar_t* name)
{
    UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) {
        return;
    }
    UniqueService service(OpenServiceW(manager.get(), name, DELETE));
    if (service) {
        // This only marks the service: its entry goes once it is stopped and the last handle to it
        // is closed, ours at the end of this function.
        DeleteService(service.get());
    }
}

void DeleteClientKey()
{
    // The subkey goes first, since RegDeleteKeyExW refuses a key that still has subkeys. Both
    // calls name the 32-bit view, as CreateClientKey does; without the flag a 64-bit program would
    // look in the other view.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(CafeClient::kClientKey) + L"\\GInfo").c_str(), KEY_WOW64_32KEY,
                    0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, CafeClient::kClientKey, KEY_WOW64_32KEY, 0);
}

// The client key, or its subkey GInfo, created when missing.
UniqueKey CreateClientKey(const wchar_t* subkey = nullptr)
{
    const std::wstring path =
        subkey == nullptr ? CafeClient::kClientKey : std::wstring(CafeClient::kClientKey) + L"\\" + subkey;
    UniqueKey key;
    const LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                        KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, key.put(), nullptr);
    SetLastError(static_cast<DWORD>(status));
    Require(status == ERROR_SUCCESS, "RegCreateKeyExW");
    return key;
}

// `size` counts bytes, and for REG_SZ it includes the terminating null. A null `subkey` writes to
// the client key itself.
void SetValue(const wchar_t* subkey, const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    UniqueKey key = CreateClientKey(subkey);
    const LONG status = RegSetValueExW(key.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    SetLastError(static_cast<DWORD>(status));
    Require(status == ERROR_SUCCESS, "RegSetValueExW");
}

}  // namespace

CafeClient::CafeClient()
{
    RemoveAll();
}

CafeClient::~CafeClient()
{
    // The handles kept since the start are used here, so this reaches processes of any name, also
    // those RemoveAll does not look for.
    for (const UniqueProcessInfo& process : processes_) {
        TerminateProcess(process.process(), 0);
        WaitForSingleObject(process.process(), 5000);
    }
    for (const std::wstring& name : services_) {
        DeleteServiceNamed(name.c_str());
    }
    if (keyCreated_) {
        DeleteClientKey();
    }
    if (!folder_.empty()) {
        RemoveTree(folder_);
    }
}

// Goes by name alone, whoever made the process, service or key, and needs no object. It acts on
// the whole machine.
void CafeClient::RemoveAll()
{
    for (const wchar_t* name : kMenuNames) {
        KillProcessesNamed(name);
    }
    for (const wchar_t* name : kServiceNames) {
        DeleteServiceNamed(name);
    }
    DeleteClientKey();
}

void CafeClient::StartMenuProcess(const std::wstring& exeName)
{
    // The first call makes the folder and later calls share it. The process id in its name keeps
    // test programs that run at the same time apart.
    if (folder_.empty()) {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"cafe-client-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(folder_.c_str(), nullptr);
    }
    const std::wstring exe = folder_ + exeName;
    // A second call with the same name throws while the first process still runs, because its file
    // cannot be overwritten.
    Require(CopyFileW((ProgramDir() + L"Sleeper.exe").c_str(), exe.c_str(), FALSE), "copying Sleeper.exe");
    // The quotes keep a path with spaces in one piece. CreateProcessW may write to its command
    // line, so it gets a buffer of its own.
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    UniqueProcessInfo started;
    Require(CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(),
                           &startup, started.put()),
            "starting the menu process");
    started.closeThread();
    processes_.push_back(std::move(started));
}

void CafeClient::CreateService(const std::wstring& serviceName)
{
    // A service of this name that is left from an interrupted run (a case stopped at its
    // time-out) goes first; RemoveAll knows only the client's own names.
    DeleteServiceNamed(serviceName.c_str());
    UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    Require(manager.valid(), "OpenSCManagerW");
    const std::wstring binary = L"\"" + ProgramDir() + L"Sleeper.exe\"";
    UniqueService service(::CreateServiceW(manager.get(), serviceName.c_str(), serviceName.c_str(), SERVICE_ALL_ACCESS,
                                           SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                           binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    Require(service.valid(), "CreateServiceW");
    services_.push_back(serviceName);
}

void CafeClient::SetGameRecord(int gid, const std::wstring& record)
{
    // Set before the write, so that the destructor also removes a key that was created just before
    // the value failed.
    keyCreated_ = true;
    // The length is in bytes with the null: a record of 3 characters gives (3 + 1) * 2 = 8.
    SetValue(L"GInfo", std::to_wstring(gid), REG_SZ, record.c_str(),
             static_cast<DWORD>((record.size() + 1) * sizeof(wchar_t)));
}

void CafeClient::SetStringValue(const std::wstring& name, const std::wstring& value)
{
    keyCreated_ = true;
    SetValue(nullptr, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void CafeClient::SetDwordValue(const std::wstring& name, DWORD value)
{
    keyCreated_ = true;
    SetValue(nullptr, name, REG_DWORD, &value, sizeof(value));
}

}  // namespace kickoff::test
