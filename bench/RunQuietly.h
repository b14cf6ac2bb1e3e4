#pragma once
// Runs a reference program of a benchmark with its output on NUL and waits for its end.

#include "base/Handles.h"

#include <windows.h>

#include <string>

namespace kickoff::bench {

// False when the program could not be started.
inline bool RunQuietly(std::wstring commandLine)
{
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    const UniqueFile nul(
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = nul.get();
    startup.hStdError = nul.get();
    UniqueProcessInfo started;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, started.put())) {
        return false;
    }
    WaitForSingleObject(started.process(), INFINITE);
    return true;
}

}  // namespace kickoff::bench
