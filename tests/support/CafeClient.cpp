#include "CafeClient.h"

#include "TestFiles.h"

#include <tlhelp32.h>

#include <stdexcept>

namespace kickoff::test {

namespace {

constexpr const wchar_t* kMenuNames[] = {L"seatmenu64.exe", L"deskmenu.exe"};
constexpr const wchar_t* kServiceNames[] = {L"seatclient", L"deskclient", L"vdiskdrv"};

void Require(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string(what) + " failed, error " + std::to_string(GetLastError()));
    }
}

void KillProcessesNamed(const wchar_t* name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, name) == 0) {
            if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
                TerminateProcess(process, 0);
                WaitForSingleObject(process, 5000);
                CloseHandle(process);
            }
        }
        entry.dwSize = sizeof(entry);
    }
    CloseHandle(snapshot);
}

void DeleteServiceNamed(const wchar_t* name)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) {
        return;
    }
    if (SC_HANDLE service = OpenServiceW(manager, name, DELETE)) {
        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

HKEY OpenClientKey()
{
    HKEY key = nullptr;
    const LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, CafeClient::kClientKey, 0, nullptr, 0,
                                        KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr);
    SetLastError(static_cast<DWORD>(status));
    Require(status == ERROR_SUCCESS, "RegCreateKeyExW");
    return key;
}

}  // namespace

CafeClient::CafeClient()
{
    RemoveAll();
}

CafeClient::~CafeClient()
{
    for (HANDLE process : processes_) {
        TerminateProcess(process, 0);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
    for (const std::wstring& name : services_) {
        DeleteServiceNamed(name.c_str());
    }
    if (keyCreated_) {
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kClientKey) + L"\\GInfo").c_str(), KEY_WOW64_32KEY, 0);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kClientKey, KEY_WOW64_32KEY, 0);
    }
    if (!folder_.empty()) {
        RemoveTree(folder_);
    }
}

void CafeClient::RemoveAll()
{
    for (const wchar_t* name : kMenuNames) {
        KillProcessesNamed(name);
    }
    for (const wchar_t* name : kServiceNames) {
        DeleteServiceNamed(name);
    }
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kClientKey) + L"\\GInfo").c_str(), KEY_WOW64_32KEY, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kClientKey, KEY_WOW64_32KEY, 0);
}

void CafeClient::StartMenuProcess(const std::wstring& exeName)
{
    if (folder_.empty()) {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"cafe-client-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(folder_.c_str(), nullptr);
    }
    const std::wstring exe = folder_ + exeName;
    Require(CopyFileW((ProgramDir() + L"Sleeper.exe").c_str(), exe.c_str(), FALSE), "copying Sleeper.exe");
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    Require(CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(),
                           &startup, &info),
            "starting the menu process");
    CloseHandle(info.hThread);
    processes_.push_back(info.hProcess);
}

void CafeClient::CreateService(const std::wstring& serviceName)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    Require(manager != nullptr, "OpenSCManagerW");
    const std::wstring binary = L"\"" + ProgramDir() + L"Sleeper.exe\"";
    SC_HANDLE service = ::CreateServiceW(manager, serviceName.c_str(), serviceName.c_str(), SERVICE_ALL_ACCESS,
                                         SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                         binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    const DWORD error = GetLastError();
    CloseServiceHandle(manager);
    SetLastError(error);
    Require(service != nullptr, "CreateServiceW");
    CloseServiceHandle(service);
    services_.push_back(serviceName);
}

void CafeClient::SetGameRecord(int gid, const std::wstring& record)
{
    HKEY key = OpenClientKey();
    keyCreated_ = true;
    HKEY games = nullptr;
    const LONG status =
        RegCreateKeyExW(key, L"GInfo", 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &games, nullptr);
    RegCloseKey(key);
    SetLastError(static_cast<DWORD>(status));
    Require(status == ERROR_SUCCESS, "creating GInfo");
    const std::wstring name = std::to_wstring(gid);
    RegSetValueExW(games, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(record.c_str()),
                   static_cast<DWORD>((record.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(games);
}

void CafeClient::SetStringValue(const std::wstring& name, const std::wstring& value)
{
    HKEY key = OpenClientKey();
    keyCreated_ = true;
    RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

void CafeClient::SetDwordValue(const std::wstring& name, DWORD value)
{
    HKEY key = OpenClientKey();
    keyCreated_ = true;
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

}  // namespace kickoff::test
