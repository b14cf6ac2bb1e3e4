// A program that only waits: copied under the café client's menu-process name, and named as
// the binary of stand-in services. With a number argument it ends after that many
// milliseconds.
#include <windows.h>

#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    const long milliseconds = commandLine != nullptr ? std::strtol(commandLine, nullptr, 10) : 0;
    Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : INFINITE);
    return 0;
}
