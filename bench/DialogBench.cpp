// Time from the dlg task's start to the launcher dialog's first paint, against a plain dialog
// from the same template (102) without a skin, both in this one process, alternately; the
// process's first skinned paint apart (it starts GDI+); then where the skinned dialog's time
// goes: reading the package, and decoding each image it asks for.
//
// Run from a folder of its own: it writes gamepatch\Res.dat (the demo skin) and
// gamepatch\gconfig.ini beside itself. Usage: DialogBench [rounds]
#include "SkinFiles.h"
#include "TestFiles.h"
#include "Timing.h"
#include "base/LaunchContext.h"
#include "tasks/dialog/ShowKickoffDlgTask.h"
#include "tasks/dialog/SkinPackage.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace kickoff;
using kickoff::bench::Median;
using Clock = std::chrono::steady_clock;

namespace {

bool g_waiting = false;
Clock::time_point g_initialised;
Clock::time_point g_painted;

// Sees every message sent to the dialog: WM_INITDIALOG splits a first paint into what comes
// before the window exists (the keys, the skin) and what the window does until it paints.
LRESULT CALLBACK WatchSentMessages(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && g_waiting && message->message == WM_INITDIALOG) {
        g_initialised = Clock::now();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Sees every message the dialog's modal loop takes from the queue: the first WM_PAINT of a
// dialog marks the first paint, and the dialog is then asked to close.
LRESULT CALLBACK WatchMessages(int code, WPARAM wParam, LPARAM lParam)
{
    auto* message = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && g_waiting && message->message == WM_PAINT) {
        wchar_t className[16] = {};
        GetClassNameW(message->hwnd, className, 16);
        if (lstrcmpW(className, L"#32770") == 0) {
            g_painted = Clock::now();
            g_waiting = false;
            PostMessageW(message->hwnd, WM_COMMAND, IDCANCEL, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

INT_PTR CALLBACK PlainDialog(HWND window, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    if (message == WM_INITDIALOG) {
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(window, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 20;
    const GameFolder game = GameFolder::OfProgram();
    CreateDirectoryW(game.PatchFolder().c_str(), nullptr);
    const std::string package = test::BuildZip(test::DemoSkinEntries());
    test::WriteBytes(game.SkinPackagePath(), package);
    const std::wstring ini = game.ConfigPath();
    test::WriteUtf16(ini, L"[dlg_1]\r\ndlgCaption=Bench\r\nbtnCount=3\r\nbtn1Caption=Start\r\nbtn2Caption=Site\r\n"
                          L"btn3Caption=Settings\r\n");

    // The paint rounds first: the first skinned one is the process's first window, which brings
    // the display's own start-up with it, as the dialog of a real run does.
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, WatchMessages, nullptr, GetCurrentThreadId());
    HHOOK sentHook = SetWindowsHookExW(WH_CALLWNDPROC, WatchSentMessages, nullptr, GetCurrentThreadId());
    std::vector<double> beforeWindow;
    std::vector<double> windowToPaint;
    std::vector<double> skinned;
    std::vector<double> plain;
    ShowKickoffDlgTask task(1, L"dlg_1", {ini}, game);
    for (int i = 0; i < rounds; ++i) {
        g_waiting = true;
        auto start = Clock::now();
        (void)task.Run();
        if (!g_waiting) {
            skinned.push_back(Ms(g_painted - start));
            beforeWindow.push_back(Ms(g_initialised - start));
            windowToPaint.push_back(Ms(g_painted - g_initialised));
        }
        g_waiting = true;
        start = Clock::now();
        (void)DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(102), nullptr, PlainDialog, 0);
        if (!g_waiting) {
            plain.push_back(Ms(g_painted - start));
        }
    }
    UnhookWindowsHookEx(sentHook);
    UnhookWindowsHookEx(hook);
    g_waiting = false;

    // Where the time goes: the package read and opened, and each image the dialog decodes.
    SkinPackage skin;
    const auto openStart = Clock::now();
    const bool opened = skin.Open(game.SkinPackagePath());
    const double openMs = Ms(Clock::now() - openStart);
    if (!opened) {
        std::fprintf(stderr, "DialogBench: the skin package did not open (%lu)\n", GetLastError());
        return 1;
    }
    const std::vector<const wchar_t*> names = {kBackgroundImage.second, kButtonStripImage.second,
                                               kMinimiseImage.second,   kCloseImage.second,
                                               kFrameImages[0],         kFrameImages[1]};
    std::vector<double> decodeMs;
    for (const wchar_t* name : names) {
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) {
            const auto start = Clock::now();
            (void)skin.LoadImage(name);
            times.push_back(Ms(Clock::now() - start));
        }
        decodeMs.push_back(Median(times));
    }
    // A first name that is not in the package costs a failed lookup and a failed loose file.
    std::vector<double> missTimes;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        (void)skin.LoadImage(kBackgroundImage.first);
        missTimes.push_back(Ms(Clock::now() - start));
    }

    std::printf("rounds: %d (skinned painted %zu, plain painted %zu)\n", rounds, skinned.size(), plain.size());
    std::printf("first paint, skinned dlg task: median %.2f ms\n", Median(skinned));
    std::printf("first paint, plain dialog 102: median %.2f ms\n", Median(plain));
    std::printf("ratio: %.2f (target <= 2.00)\n", Median(plain) > 0 ? Median(skinned) / Median(plain) : 0.0);
    if (!skinned.empty()) {
        std::printf("  skinned: task start to WM_INITDIALOG median %.2f ms, WM_INITDIALOG to paint median %.2f ms\n",
                    Median(beforeWindow), Median(windowToPaint));
        std::printf("first paint of the process (its first window), skinned: %.2f ms\n", skinned.front());
    }
    std::printf("package read and opened once (%zu bytes): %.2f ms\n", package.size(), openMs);
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::printf("decode %-24ls median %.3f ms\n", names[i], decodeMs[i]);
    }
    std::printf("first name missing (lookup + loose file): median %.3f ms\n", Median(missTimes));
    StopGdiplus();
    return skinned.empty() || plain.empty() ? 1 : 0;
}
