// KickoffCheck.exe: explains a game's gconfig.ini without running anything.
//
//   KickoffCheck.exe [--json] <game folder | gconfig.ini>
//
// Exit code: 0 clean, 1 warnings, 2 errors (also for a wrong command line).

#include "base/ComScope.h"
#include "base/TextEncoding.h"
#include "check/CheckOutput.h"
#include "check/ConfigCheck.h"

#include <windows.h>
#include <objbase.h>
#include <gdiplus.h>

#include <string>

namespace {

constexpr wchar_t kUsage[] =
    L"Usage: KickoffCheck.exe [--json] <game folder | gamepatch\\gconfig.ini>\r\n"
    L"Explains the game's task configuration as Kickoff64 in that folder would run it on this seat,\r\n"
    L"without starting, copying, linking, importing, editing or showing anything.\r\n"
    L"Exit code: 0 clean, 1 warnings, 2 errors.\r\n";

// UTF-8 bytes as they are, to a console, pipe or file.
void WriteBytes(DWORD which, const std::string& bytes)
{
    const HANDLE handle = GetStdHandle(which);
    DWORD written = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        (void)WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
}

// Text on a console is written as UTF-16; into a pipe or file as UTF-8.
void Write(DWORD which, const std::wstring& text)
{
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    DWORD written = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        (void)WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    WriteBytes(which, kickoff::WideToUtf8(text));
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    bool json = false;
    std::wstring target;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument == L"--json") {
            json = true;
        } else if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
            Write(STD_OUTPUT_HANDLE, kUsage);
            return 0;
        } else if (target.empty() && argument.rfind(L"--", 0) != 0) {
            target = argument;
        } else {
            Write(STD_ERROR_HANDLE, L"KickoffCheck: unexpected argument " + argument + L"\r\n" + kUsage);
            return 2;
        }
    }
    if (target.empty()) {
        Write(STD_ERROR_HANDLE, kUsage);
        return 2;
    }
    kickoff::GameFolder game;
    std::wstring iniPath;
    if (!kickoff::LocateGameConfig(target, game, iniPath)) {
        Write(STD_ERROR_HANDLE, L"KickoffCheck: no game folder or file at " + target + L"\r\n");
        return 2;
    }
    // As on the launcher's main thread: GDI+ decodes the skin's images, COM serves the shell
    // calls of path resolution. The skin's loose-file fallback looks in the current folder, the
    // game's when the launcher starts.
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    int exitCode = 2;
    (void)Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
    {
        const kickoff::ComApartmentScope apartment;
        (void)SetCurrentDirectoryW(game.Root().c_str());
        const kickoff::CheckResult result = kickoff::CheckGameConfig(game, iniPath);
        if (json) {
            WriteBytes(STD_OUTPUT_HANDLE, kickoff::FormatCheckJson(result));
        } else {
            Write(STD_OUTPUT_HANDLE, kickoff::FormatCheckText(result));
        }
        exitCode = result.ExitCode();
    }
    Gdiplus::GdiplusShutdown(gdiplusToken);
    return exitCode;
}
