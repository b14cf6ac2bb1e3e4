// The demo game's program: a run task of the demo starts it. It notes how it was started, its
// command line and working folder, in gamepatch\started.txt beside itself, and ends.
#include "base/TextEncoding.h"
#include "base/WholeFile.h"

#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    wchar_t module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return 1;
    }
    std::wstring folder(module, length);
    folder.resize(folder.find_last_of(L'\\') + 1);
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    const std::string text = kickoff::WideToUtf8(L"command line: " + std::wstring(GetCommandLineW()) +
                                                 L"\r\nworking folder: " + current + L"\r\n");
    return kickoff::WriteWholeFile(folder + L"gamepatch\\started.txt", text.data(),
                                   static_cast<std::int32_t>(text.size()))
               ? 0
               : 1;
}
