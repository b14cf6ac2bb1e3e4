// The launcher dialog in a real run: the skin package written by the test, the window found
// among the run's windows, checked by the pixels it shows and driven with real mouse input.
#include "CaseNames.h"
#include "DialogWindows.h"
#include "Recorder.h"
#include "SeatTest.h"
#include "SkinFiles.h"
#include "base/Handles.h"
#include "base/ProcessList.h"
#include "base/ScopeExit.h"


#include <algorithm>
#include <functional>

using namespace kickoff::test;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kBackground = Rgb(40, 90, 160);
constexpr std::uint32_t kNormal = Rgb(230, 230, 230);
constexpr std::uint32_t kHover = Rgb(250, 220, 120);
constexpr std::uint32_t kMinimise = Rgb(60, 200, 60);
constexpr std::uint32_t kClose = Rgb(220, 50, 50);
constexpr std::uint32_t kFrame = Rgb(20, 20, 20);

class LauncherDialogTest : public SeatTest {
protected:
    void WriteSkin(const std::vector<ZipEntry>& entries) const
    {
        WriteBytes(game.dir() + L"gamepatch\\Res.dat", BuildZip(entries));
    }

    // Runs the game; `act` gets the dialog's window once it shows (a failure to find it is
    // reported and the run is then left to its timeout's end).
    RunResult RunWithDialog(const std::function<void(HWND)>& act, std::chrono::milliseconds timeout = 60s)
    {
        // The pointer starts outside the dialog's place, the screen's centre (where the display
        // puts it first) being over the middle button: a dialog shown under it starts with a
        // hovered button, and under load the move below may reach it after the capture.
        SetCursorPos(0, 0);
        RunOptions options;
        options.timeout = timeout;
        options.whileRunning = [&](DWORD processId) {
            const HWND dialog = FindDialogWindow(processId, 30s);
            ASSERT_NE(dialog, nullptr) << "the dialog did not show";
            // The pointer may have been over a button when the dialog appeared: a move inside
            // the window away from the buttons puts every button back to Normal.
            MoveMouseTo(dialog, 200, 290);
            // Give the first paint a moment to reach the screen.
            (void)WaitFor([&] { return CaptureWindow(dialog).at(100, 150) == kBackground; }, 5s);
            act(dialog);
        };
        return Run(options);
    }

    static void Close(HWND dialog)
    {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }

    std::vector<std::wstring> LogLines() const { return game.ReadLog().lines; }
};

TEST_F(LauncherDialogTest, ShowsBackgroundFrameWindowButtonsAndACentredColumn)
{
    WriteSkin(SkinEntries());
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[dlg_1]\r\ndlgCaption=Demo Launcher\r\nbtnCount=3\r\n"
                     L"btn1Exe=a.exe\r\nbtn2Exe=b.exe\r\nbtn3Exe=c.exe\r\n");
    Capture shown;
    RECT place{};
    std::wstring title;
    RunWithDialog([&](HWND dialog) {
        shown = CaptureWindow(dialog);
        GetWindowRect(dialog, &place);
        wchar_t text[64] = {};
        GetWindowTextW(dialog, text, 64);
        title = text;
        Close(dialog);
    });
    ASSERT_EQ(shown.width, 400);
    ASSERT_EQ(shown.height, 300);
    EXPECT_EQ(title, L"Demo Launcher");
    // Centred on the work area of the screen.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    EXPECT_EQ(place.left, (monitor.rcWork.left + monitor.rcWork.right) / 2 - 200);
    EXPECT_EQ(place.top, (monitor.rcWork.top + monitor.rcWork.bottom) / 2 - 150);

    // Buttons of 160 x 40: tops 75, 125, 175, left 120, 10 pixels apart.
    for (int top : {75, 125, 175}) {
        EXPECT_EQ(shown.at(120, top), kNormal) << top;
        EXPECT_EQ(shown.at(279, top + 39), kNormal) << top;
        EXPECT_EQ(shown.at(200, top - 1), kBackground) << top;
        EXPECT_EQ(shown.at(200, top + 40), kBackground) << top;
        EXPECT_EQ(shown.at(119, top + 20), kBackground) << top;
        EXPECT_EQ(shown.at(280, top + 20), kBackground) << top;
    }
    // Close at 369..399, minimise right beside it at 339..369, no maximise strip, no gap.
    EXPECT_EQ(shown.at(369, 15), kClose);
    EXPECT_EQ(shown.at(398, 15), kClose);
    EXPECT_EQ(shown.at(339, 15), kMinimise);
    EXPECT_EQ(shown.at(368, 15), kMinimise);
    EXPECT_EQ(shown.at(338, 15), kBackground);
    EXPECT_EQ(shown.at(200, 30), kBackground);  // below the window buttons' 30 rows
    // Frame: corners and edges of 6 pixels, the right and bottom ones one pixel short.
    EXPECT_EQ(shown.at(3, 3), kFrame);
    EXPECT_EQ(shown.at(200, 2), kFrame);
    EXPECT_EQ(shown.at(2, 150), kFrame);
    EXPECT_EQ(shown.at(396, 150), kFrame);
    EXPECT_EQ(shown.at(200, 296), kFrame);
    EXPECT_EQ(shown.at(200, 298), kFrame);
    EXPECT_EQ(shown.at(398, 150), kFrame);
    EXPECT_EQ(shown.at(392, 150), kBackground);
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=1",
                                                     L"[Info] Kickoff End"}));
}

TEST_F(LauncherDialogTest, ButtonsStartTheirTargetsAndTheDialogClosesOnlyWhenAsked)
{
    WriteSkin(SkinEntries());
    const std::wstring tool = PlaceRecorder(game.dir() + L"bin", L"tool.exe");
    const std::wstring finish = PlaceRecorder(game.dir() + L"bin\\last", L"finish.exe");
    // Web addresses go to the shell's http handler: a recorder stands in for the browser.
    const std::wstring browser = PlaceRecorder(game.dir() + L"browser", L"browser.exe");
    // (Wine reads the handler from the machine's classes only; the old one is put back.)
    kickoff::UniqueKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\http\\shell\\open\\command", 0, nullptr, 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    wchar_t previous[1024] = {};
    DWORD previousBytes = sizeof(previous) - sizeof(wchar_t);
    const bool hadHandler =
        RegQueryValueExW(key.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(previous), &previousBytes) ==
        ERROR_SUCCESS;
    const auto setHandler = [&](const std::wstring& value) {
        RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    };
    setHandler(L"\"" + browser + L"\" \"%1\"");
    auto restore = kickoff::ScopeExit([&] {
        if (hadHandler) {
            setHandler(previous);
        } else {
            RegDeleteValueW(key.get(), nullptr);
        }
    });

    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[dlg_1]\r\nbtnCount=3\r\n"
                     L"btn1Caption=Tool\r\nbtn1Exe=bin\\tool.exe\r\nbtn1Param=-fast  \"a b\"\r\nbtn1CloseDlg=0\r\n"
                     L"btn2Caption=Site\r\nbtn2Exe=http://example.com/page?q=1\r\nbtn2Param=ignored\r\nbtn2CloseDlg=0\r\n"
                     L"btn3Caption=Play\r\nbtn3Exe=bin\\last\\finish.exe\r\n"
                     L"[msg_2]\r\ntxt=after the dialog\r\ncontinue=1\r\n");
    bool openAfterFirst = false;
    bool openAfterSecond = false;
    const RunResult run = RunWithDialog([&](HWND dialog) {
        ClickAt(dialog, 200, 95);
        (void)WaitFor([&] { return !ReadRecords(RecordFileOf(tool)).empty(); });
        openAfterFirst = IsWindow(dialog) != FALSE;
        ClickAt(dialog, 200, 145);
        (void)WaitFor([&] { return !ReadRecords(RecordFileOf(browser)).empty(); });
        openAfterSecond = IsWindow(dialog) != FALSE;
        ClickAt(dialog, 200, 195);
    });
    EXPECT_TRUE(openAfterFirst);
    EXPECT_TRUE(openAfterSecond);

    const auto toolStarts = ReadRecords(RecordFileOf(tool));
    ASSERT_EQ(toolStarts.size(), 1u);
    EXPECT_NE(toolStarts[0].commandLine.find(L"-fast  \"a b\""), std::wstring::npos)
        << Narrow(toolStarts[0].commandLine);
    EXPECT_EQ(toolStarts[0].currentDir, game.dir() + L"bin");
    const auto browserStarts = ReadRecords(RecordFileOf(browser));
    ASSERT_EQ(browserStarts.size(), 1u);
    EXPECT_NE(browserStarts[0].commandLine.find(L"http://example.com/page?q=1"), std::wstring::npos);
    EXPECT_EQ(browserStarts[0].commandLine.find(L"ignored"), std::wstring::npos);
    // The program may still be writing its record when the run ends.
    (void)WaitFor([&] { return !ReadRecords(RecordFileOf(finish)).empty(); });
    const auto finishStarts = ReadRecords(RecordFileOf(finish));
    ASSERT_EQ(finishStarts.size(), 1u) << Narrow(finish) << " exists: " << FileExists(finish);
    EXPECT_EQ(finishStarts[0].currentDir, game.dir() + L"bin\\last");
    // The button closed the dialog and the run went on.
    EXPECT_EQ(Texts(run), (std::vector<std::wstring>{L"after the dialog"}));
}

TEST_F(LauncherDialogTest, NothingStartedUpFrontTheDialogBringsItsLibrariesAndComLastsForALaterShellStart)
{
    // Before the dialog a wait, during which the run has loaded none of the dialog's libraries;
    // the dialog then brings user32 and, with its button, COM on the main thread, which a shell
    // task after the dialog uses. The skin's plain PNGs need no GDI+; no report: no Winsock.
    WriteSkin(SkinEntries());
    const std::wstring tool = PlaceRecorder(game.dir() + L"bin", L"tool.exe");
    const std::wstring shellMade = game.dir() + L"after.txt";
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[wait_1]\r\ntime=2000\r\n[dlg_2]\r\nbtnCount=1\r\n"
                     L"btn1Caption=Tool\r\nbtn1Exe=bin\\tool.exe\r\n[shell_3]\r\nrun=echo done> " +
                     shellMade + L"\r\n");
    const auto loaded = [](const std::vector<std::wstring>& modules, const wchar_t* name) {
        return std::find(modules.begin(), modules.end(), name) != modules.end();
    };
    std::vector<std::wstring> beforeDialog;
    std::vector<std::wstring> withDialog;
    Capture shown;
    RunOptions options;
    options.whileRunning = [&](DWORD processId) {
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<std::wstring> lines = game.ReadLog().lines;
            return std::find(lines.begin(), lines.end(), L"[Info] LoadTask gid=0, Count=3") != lines.end();
        }));
        beforeDialog = ProcessModules(processId);
        const HWND dialog = FindDialogWindow(processId, 30s);
        ASSERT_NE(dialog, nullptr) << "the dialog did not show";
        MoveMouseTo(dialog, 200, 290);
        (void)WaitFor([&] { return CaptureWindow(dialog).at(100, 150) == kBackground; }, 5s);
        shown = CaptureWindow(dialog);
        withDialog = ProcessModules(processId);
        ClickAt(dialog, 200, 145);  // the one button, which closes the dialog
    };
    const RunResult run = Run(options);

    ASSERT_FALSE(beforeDialog.empty());
    for (const wchar_t* library : {L"gdiplus.dll", L"ole32.dll", L"user32.dll", L"ws2_32.dll"}) {
        EXPECT_FALSE(loaded(beforeDialog, library)) << Narrow(library) << " before the dialog";
    }
    EXPECT_TRUE(loaded(withDialog, L"user32.dll"));
    EXPECT_FALSE(loaded(withDialog, L"gdiplus.dll"));
    EXPECT_FALSE(loaded(withDialog, L"ws2_32.dll"));
    EXPECT_EQ(shown.at(120, 130), kNormal);  // the one button, drawn from the strip handed over
    EXPECT_EQ(shown.at(200, 30), kBackground);
    // The programs may still be at work when the run ends.
    EXPECT_TRUE(WaitFor([&] { return ReadRecords(RecordFileOf(tool)).size() == 1u; })) << "the button started nothing";
    EXPECT_TRUE(WaitFor([&] { return FileExists(shellMade); })) << "the shell task after the dialog ran nothing";
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=3",
                                                     L"[Info] shell_3 RunShell Success, Error=0",
                                                     L"[Info] Kickoff End"}));
}

TEST_F(LauncherDialogTest, AHugeButtonCountIsCappedToWhatTheSkinHolds)
{
    // A 300-pixel background holds six buttons of 40 pixels: tops 0, 50, ... 250.
    WriteSkin(SkinEntries());
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[dlg_1]\r\nbtnCount=2000000000\r\n");
    Capture shown;
    const RunResult run = RunWithDialog([&](HWND dialog) {
        shown = CaptureWindow(dialog);
        Close(dialog);
    });
    EXPECT_LT(run.elapsed, 30s);
    ASSERT_EQ(shown.height, 300);
    for (int top = 0; top <= 250; top += 50) {
        EXPECT_EQ(shown.at(200, top + 20), kNormal) << top;
        if (top < 250) {  // the last one ends above the bottom frame
            EXPECT_EQ(shown.at(200, top + 45), kBackground) << top;
        }
    }
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=1",
                                         L"[Warning] dlg_1 btnCount 2000000000 Exceeds 372, Later Buttons Skipped",
                                         L"[Warning] dlg_1 Only 6 Of 372 Buttons Fit The Skin",
                                         L"[Info] Kickoff End"}));
}

struct CloseCase {
    std::string name;
    std::function<void(HWND)> close;
};
KICKOFF_CASE_NAME(CloseCase, name)

class DialogClose : public LauncherDialogTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(DialogClose, EndsTheDialogAndTheNextTaskRuns)
{
    WriteSkin(SkinEntries());
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[dlg_1]\r\nbtnCount=1\r\nbtn1Exe=none.exe\r\n"
                     L"[msg_2]\r\ntxt=next task\r\ncontinue=1\r\n");
    const RunResult run = RunWithDialog(GetParam().close);
    EXPECT_EQ(Texts(run), (std::vector<std::wstring>{L"next task"}));
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, DialogClose,
    testing::Values(CloseCase{"close_button", [](HWND dialog) { ClickAt(dialog, 384, 15); }},
                    CloseCase{"escape_key",
                              [](HWND dialog) {
                                  PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
                                  PostMessageW(dialog, WM_KEYUP, VK_ESCAPE, 0xC0000001);
                              }},
                    CloseCase{"system_close", [](HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }}));

TEST_F(LauncherDialogTest, HoverShowsTheMiddleFrameAndAPressOutsideMovesTheWindow)
{
    WriteSkin(SkinEntries());
    game.WriteConfig(L"[main]\r\n[dlg_1]\r\nbtnCount=1\r\nbtn1Exe=none.exe\r\n");
    std::uint32_t hovered = 0;
    RECT before{};
    RECT after{};
    RunWithDialog([&](HWND dialog) {
        MoveMouseTo(dialog, 150, 140);
        (void)WaitFor([&] { return CaptureWindow(dialog).at(130, 132) == kHover; }, 5s);
        hovered = CaptureWindow(dialog).at(130, 132);
        GetWindowRect(dialog, &before);
        // Client points of the window where it stood before the move.
        const HWND desktop = GetDesktopWindow();
        MoveMouseTo(desktop, before.left + 60, before.top + 250);
        PressLeft();
        Sleep(300);
        MoveMouseTo(desktop, before.left + 100, before.top + 270);
        MoveMouseTo(desktop, before.left + 140, before.top + 290);
        ReleaseLeft();
        (void)WaitFor([&] {
            GetWindowRect(dialog, &after);
            return after.left != before.left;
        }, 5s);
        Close(dialog);
    });
    EXPECT_EQ(hovered, kHover);
    EXPECT_EQ(after.left - before.left, 80);
    EXPECT_EQ(after.top - before.top, 40);
}

TEST_F(LauncherDialogTest, SkinWithoutBackgroundShowsTheErrorBoxAndTheRunGoesOn)
{
    SkinLook look;
    look.withBackground = false;
    WriteSkin(SkinEntries(look));
    game.WriteConfig(L"[main]\r\n[dlg_1]\r\nbtnCount=1\r\n[msg_2]\r\ntxt=next\r\ncontinue=1\r\n");
    const RunResult run = Run();
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.boxes[0].caption, L"Error");
    // The code is the last error of the failed load: the loose file was not found either.
    EXPECT_EQ(run.boxes[0].text, L"加载皮肤文件失败 2，请确认！");
    EXPECT_EQ(run.boxes[1].text, L"next");
}

// The same skin as archivers write it: the dialog shows with every image.
struct ArchiverSkinCase {
    std::string name;
    std::function<std::vector<ZipEntry>()> entries;
};
KICKOFF_CASE_NAME(ArchiverSkinCase, name)

class ArchiverSkin : public LauncherDialogTest, public testing::WithParamInterface<ArchiverSkinCase> {};

TEST_P(ArchiverSkin, ShowsTheDialogWithEveryImage)
{
    WriteSkin(GetParam().entries());
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[dlg_1]\r\nbtnCount=1\r\nbtn1Exe=x.exe\r\n");
    Capture shown;
    RunWithDialog([&](HWND dialog) {
        shown = CaptureWindow(dialog);
        Close(dialog);
    });
    ASSERT_EQ(shown.width, 400);
    ASSERT_EQ(shown.height, 300);
    EXPECT_EQ(shown.at(100, 150), kBackground);
    EXPECT_EQ(shown.at(200, 145), kNormal);  // the one button: rows 125 to 164
    EXPECT_EQ(shown.at(369, 15), kClose);
    EXPECT_EQ(shown.at(339, 15), kMinimise);
    EXPECT_EQ(shown.at(3, 3), kFrame);
    EXPECT_EQ(shown.at(2, 150), kFrame);
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=1",
                                                     L"[Info] Kickoff End"}));
}

INSTANTIATE_TEST_SUITE_P(
    Skin, ArchiverSkin,
    testing::Values(ArchiverSkinCase{"backslashes", [] { return WithBackslashes(SkinEntries()); }},
                    ArchiverSkinCase{"utf8_chinese_names", [] { return WithUtf8ChineseNames(SkinEntries()); }},
                    ArchiverSkinCase{"utf8_chinese_names_with_backslashes",
                                     [] { return WithBackslashes(WithUtf8ChineseNames(SkinEntries())); }}));

// A button strip or background that is in the package but cannot be read: no dialog, the box
// with the reason's code, the reason in the log, and the run goes on.
struct UnreadableSkinCase {
    std::string name;
    std::string entry;
    std::uint16_t flags;
    int rawMethod;
    std::wstring box;
    std::wstring line;
};
KICKOFF_CASE_NAME(UnreadableSkinCase, name)

class UnreadableSkin : public LauncherDialogTest, public testing::WithParamInterface<UnreadableSkinCase> {};

TEST_P(UnreadableSkin, ShowsTheBoxAndLogsWhatItIs)
{
    std::vector<ZipEntry> entries = SkinEntries();
    for (ZipEntry& entry : entries) {
        if (entry.name == GetParam().entry) {
            entry.flags = GetParam().flags;
            entry.rawMethod = GetParam().rawMethod;
        }
    }
    WriteSkin(entries);
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[dlg_1]\r\nbtnCount=1\r\n[msg_2]\r\ntxt=next\r\ncontinue=1\r\n");
    const RunResult run = Run();
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.boxes[0].caption, L"Error");
    EXPECT_EQ(run.boxes[0].text, GetParam().box);
    EXPECT_EQ(run.boxes[1].text, L"next");
    const std::vector<std::wstring> lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), GetParam().line), lines.end()) << Narrow(GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Skin, UnreadableSkin,
    testing::Values(
        UnreadableSkinCase{"encrypted_background", "Skin/background.png", kZipEncrypted, -1,
                           L"加载皮肤文件失败 6002，请确认！",
                           L"[Error] dlg_1 Skin Image Not Read : Skin/background.png, in the package but encrypted"},
        UnreadableSkinCase{"bzip2_button_strip", "Skin/multi_button.png", 0, 12,
                           L"加载皮肤文件失败 50，请确认！",
                           L"[Error] dlg_1 Skin Image Not Read : Skin/multi_button.png, in the package but compressed "
                           L"with bzip2 (method 12), which the launcher does not read"}));

// Skin packages that must not show a dialog, box or crash; the run goes on to its message.
struct NoDialogCase {
    std::string name;
    std::function<void(const GameFolder&)> prepare;
};
KICKOFF_CASE_NAME(NoDialogCase, name)

class NoDialog : public LauncherDialogTest, public testing::WithParamInterface<NoDialogCase> {};

TEST_P(NoDialog, RunGoesOnWithoutWindowOrBox)
{
    GetParam().prepare(game);
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[dlg_1]\r\nbtnCount=1\r\nbtn1Exe=x.exe\r\n"
                     L"[msg_2]\r\ntxt=next\r\ncontinue=1\r\n");
    const RunResult run = Run();
    EXPECT_EQ(Texts(run), (std::vector<std::wstring>{L"next"}));
    EXPECT_LT(run.elapsed, 30s);
}

void WritePackage(const GameFolder& game, const std::string& bytes)
{
    WriteBytes(game.dir() + L"gamepatch\\Res.dat", bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Skin, NoDialog,
    testing::Values(NoDialogCase{"no_package", [](const GameFolder&) {}},
                    NoDialogCase{"zero_bytes", [](const GameFolder& game) { WritePackage(game, ""); }},
                    NoDialogCase{"not_a_zip", [](const GameFolder& game) { WritePackage(game, "PK not really"); }},
                    NoDialogCase{"truncated",
                                 [](const GameFolder& game) {
                                     const std::string zip = BuildZip(SkinEntries());
                                     WritePackage(game, zip.substr(0, zip.size() - 30));
                                 }},
                    NoDialogCase{"sparse_4_GiB_less_one", [](const GameFolder& game) {
                                     kickoff::UniqueFile file(CreateFileW((game.dir() + L"gamepatch\\Res.dat").c_str(),
                                                                          GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                                                          nullptr));
                                     LARGE_INTEGER end{};
                                     end.QuadPart = 0xFFFFFFFFll;
                                     SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN);
                                     SetEndOfFile(file.get());
                                 }}));

}  // namespace

namespace {

// Ends every process whose module is `exePath` (a run that outlived its test).
void EndProcessesOf(const std::wstring& exePath)
{
    (void)kickoff::ForEachProcess([&exePath](const PROCESSENTRY32W& entry) {
        kickoff::UniqueHandle process(
            OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        wchar_t path[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (process && QueryFullProcessImageNameW(process.get(), 0, path, &size) &&
            lstrcmpiW(path, exePath.c_str()) == 0) {
            TerminateProcess(process.get(), 258);
        }
        return true;
    });
}

TEST_F(LauncherDialogTest, WithoutADisplayTheDialogTaskDoesNotHoldTheRun)
{
    // Wine hands a started program the display of its parent whatever its environment says,
    // so the program is started from the Unix side, with DISPLAY removed there.
    using UnixSpawn = LONG(CDECL*)(char* const argv[], int wait);
    const auto spawn =
        reinterpret_cast<UnixSpawn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
    using UnixName = char*(CDECL*)(const wchar_t* path);
    const auto unixName =
        reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (spawn == nullptr || unixName == nullptr) {
        GTEST_SKIP() << "needs Wine to start a program without a display";
    }
    WriteSkin(SkinEntries());
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[dlg_1]\r\nbtnCount=1\r\nbtn1Exe=x.exe\r\n"
                     L"[msg_2]\r\ntxt=next\r\ncontinue=1\r\n");
    char* exe = unixName(game.exePath().c_str());
    ASSERT_NE(exe, nullptr);
    std::string env = "/usr/bin/env", unset = "-u", display = "DISPLAY", wine = "/usr/lib/wine/wine64";
    char* argv[] = {env.data(), unset.data(), display.data(), wine.data(), exe, nullptr};
    ASSERT_EQ(spawn(argv, 0), 0);
    HeapFree(GetProcessHeap(), 0, exe);
    const bool ended = WaitFor(
        [&] {
            const std::vector<std::wstring> lines = LogLines();
            return !lines.empty() && lines.back() == L"[Info] Kickoff End";
        },
        30s);
    if (!ended) {
        EndProcessesOf(game.exePath());
    }
    EXPECT_TRUE(ended) << "the run did not end without a display";
}

}  // namespace
