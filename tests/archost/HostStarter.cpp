// Starts the archive host as an archiver would and then only waits, so that a test can end
// this process and play a parent that dies in the middle of a run.
// Usage: HostStarter.exe HOST_EXE MAPPING_NAME
#include "base/Handles.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr || count != 3) {
        return 2;
    }
    const std::wstring host = args[1];
    std::wstring commandLine = L"\"" + host + L"\" " + args[2];
    LocalFree(args);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(host.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        return 1;
    }
    const kickoff::UniqueHandle thread(info.hThread);
    const kickoff::UniqueHandle process(info.hProcess);
    // Stays as long as the host runs: a parent that outlives its run ends on its own.
    WaitForSingleObject(process.get(), INFINITE);
    return 0;
}
