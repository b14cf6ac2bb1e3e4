// Runs a sample game through the real Kickoff64.exe on a stand-in café seat: copies the
// game folder given on the command line into a temporary folder beside a copy of the
// program, starts the café client's menu process and records the game (id 1204) at that
// folder, prints what KickoffCheck.exe finds in the game's configuration, answers message
// boxes with OK (printing them), and prints the run's log, the game's edited files and the
// registry key the demo's registry file imports at the end (and removes that key again).
//
// The game's skin package gamepatch\Res.dat is drawn at demo time (SkinFiles.h) unless the
// game brings one. When the launcher dialog shows, it is captured (to the PNG file named by
// the environment variable KICKOFF_DEMO_SHOT, if set) and closed as Esc would close it.
//
// `KickoffDemo --write-skin FILE` only writes that skin package to FILE (the release
// package's sample game gets it so).
#include "CafeClient.h"
#include "DialogWindows.h"
#include "KickoffRun.h"
#include "RegistryKeys.h"
#include "SkinFiles.h"
#include "StartedPrograms.h"
#include "TestFiles.h"
#include "base/Handles.h"
#include "base/TextEncoding.h"

#include <cstdio>
#include <cstdlib>

using namespace kickoff::test;

namespace {

// Watches the run until it ends; every launcher dialog is captured once and then closed.
void HandleDialogs(DWORD processId)
{
    kickoff::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    const wchar_t* shot = _wgetenv(L"KICKOFF_DEMO_SHOT");
    while (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
        const HWND dialog = FindDialogWindow(processId, std::chrono::milliseconds(200));
        if (dialog == nullptr) {
            continue;
        }
        // Let the first paint reach the screen.
        Sleep(1500);
        if (shot != nullptr && *shot != L'\0') {
            const Capture capture = CaptureWindow(dialog);
            Picture picture(capture.width, capture.height);
            for (int y = 0; y < capture.height; ++y) {
                for (int x = 0; x < capture.width; ++x) {
                    const std::uint32_t pixel = capture.at(x, y);
                    picture.at(x, y) = Rgba{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                                            static_cast<std::uint8_t>(pixel), 255};
                }
            }
            WriteBytes(shot, EncodePng(picture, false));
            std::printf("Dialog captured to %s\n", Narrow(shot).c_str());
        }
        wchar_t title[256] = {};
        GetWindowTextW(dialog, title, 256);
        std::printf("Dialog [%s] closed with Esc\n", Narrow(title).c_str());
        std::fflush(stdout);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        for (int i = 0; i < 100 && IsWindow(dialog); ++i) {
            Sleep(20);
        }
    }
}

constexpr const wchar_t* kDemoKey = L"Software\\KickoffDemo";
// The demo game's id: its configuration names its own folder as [1204].
constexpr int kDemoGameId = 1204;

// A file's text: UTF-16LE after its byte-order mark (registry files), else the bytes as they are.
std::string Printable(const std::string& bytes)
{
    if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
        return kickoff::WideToUtf8(kickoff::WideFromUtf16Le(bytes.substr(2)));
    }
    return bytes;
}

void PrintDemoKey()
{
    std::printf("--- HKEY_CURRENT_USER\\%s ---\n", Narrow(kDemoKey).c_str());
    for (const auto& [name, value] : KeyTree(HKEY_CURRENT_USER, kDemoKey, 0)) {
        if (name.empty() || name[0] != L':') {
            continue;  // a subkey
        }
        const std::wstring valueName = name.substr(1);
        const std::optional<std::wstring> text = ReadStringValue(HKEY_CURRENT_USER, kDemoKey, valueName, 0);
        std::printf("%s = %s\n", Narrow(valueName).c_str(), Narrow(text.value_or(value)).c_str());
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kDemoKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kDemoKey);
}

}  // namespace


int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: KickoffDemo GAME_FOLDER [kickoff arguments...]\n"
                             "       KickoffDemo --write-skin FILE\n");
        return 2;
    }
    try {
        if (std::wstring(argv[1]) == L"--write-skin") {
            if (argc != 3) {
                std::fprintf(stderr, "usage: KickoffDemo --write-skin FILE\n");
                return 2;
            }
            WriteBytes(argv[2], BuildZip(DemoSkinEntries()));
            return 0;
        }
        GameFolder game;
        CopyTree(argv[1], game.dir());
        const std::wstring skin = game.dir() + L"gamepatch\\Res.dat";
        if (!FileExists(skin)) {
            WriteBytes(skin, BuildZip(DemoSkinEntries()));
        }
        CafeClient client;
        client.StartMenuProcess(L"seatmenu64.exe");
        client.SetGameRecord(kDemoGameId, L"Kickoff demo|" + game.dir() + L"|1");

        // The operator's look at the configuration first: what would run, and what is wrong.
        std::string report;
        RunOptions check;
        check.arguments = {game.dir()};
        check.output = &report;
        const RunResult checked = RunProgram(ProgramDir() + L"KickoffCheck.exe", check);
        std::printf("--- KickoffCheck.exe %s ---\n%s", Narrow(game.dir()).c_str(), report.c_str());
        std::printf("KickoffCheck ended with exit code %lu\n\n", checked.exitCode);
        // What the game's edit tasks will make of its files.
        std::string diffs;
        check.arguments = {L"--diff", game.dir()};
        check.output = &diffs;
        const RunResult diffed = RunProgram(ProgramDir() + L"KickoffCheck.exe", check);
        std::printf("--- KickoffCheck.exe --diff %s ---\n%s", Narrow(game.dir()).c_str(), diffs.c_str());
        std::printf("KickoffCheck --diff ended with exit code %lu\n\n", diffed.exitCode);
        std::fflush(stdout);

        RunOptions options;
        options.printBoxes = true;
        options.whileRunning = HandleDialogs;
        for (int i = 2; i < argc; ++i) {
            options.arguments.push_back(argv[i]);
        }
        std::printf("Running %s\n", Narrow(game.exePath()).c_str());
        std::fflush(stdout);
        const RunResult result = RunProgram(game.exePath(), options);
        // Regedit.exe and the command interpreter are not awaited by the launcher.
        for (const wchar_t* started : {L"regedit.exe", L"cmd.exe"}) {
            (void)WaitForChildProcesses(result.processId, started);
        }
        std::printf("Kickoff64 ended with exit code %lu after %lld ms%s\n", result.exitCode,
                    static_cast<long long>(result.elapsed.count()), result.timedOut ? " (timed out)" : "");
        const LogContents log = game.ReadLog();
        std::printf("--- %s ---\n", Narrow(game.logPath()).c_str());
        for (const std::wstring& line : log.rawLines) {
            std::printf("%s\n", Narrow(line).c_str());
        }
        // The game's own files in gamepatch, as the tasks left them.
        WIN32_FIND_DATAW entry{};
        kickoff::UniqueFind find(FindFirstFileW((game.dir() + L"gamepatch\\*").c_str(), &entry));
        for (BOOL more = find.valid(); more; more = FindNextFileW(find.get(), &entry)) {
            const std::wstring name = entry.cFileName;
            const std::wstring path = game.dir() + L"gamepatch\\" + name;
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == L"gconfig.ini" || name == L"Res.dat" ||
                path == game.logPath()) {
                continue;
            }
            std::printf("--- %s ---\n%s\n", Narrow(path).c_str(), Printable(ReadBytes(path)).c_str());
        }
        PrintDemoKey();
        return checked.started && checked.exitCode == 0 && result.started && !result.timedOut &&
                       result.exitCode == 0 && log.exists
                   ? 0
                   : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "KickoffDemo: %s\n", error.what());
        return 1;
    }
}
