#pragma once
// Runs the real Kickoff64.exe in a game folder of its own and watches for its message boxes,
// recording each box and closing it, so that no test ever blocks on one.

#include "TestFiles.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kickoff::test {

// A temporary game folder: a copy of Kickoff64.exe and a gamepatch folder beside it.
class GameFolder {
public:
    explicit GameFolder(const std::wstring& exeName = L"Kickoff64.exe");

    [[nodiscard]] const std::wstring& dir() const { return temp_.path(); }
    [[nodiscard]] std::wstring exePath() const { return temp_.path() + exeName_; }
    [[nodiscard]] std::wstring configPath() const { return temp_.path() + L"gamepatch\\gconfig.ini"; }
    [[nodiscard]] std::wstring logPath() const;

    // Writes gamepatch\gconfig.ini as UTF-16LE with a byte-order mark.
    void WriteConfig(const std::wstring& text) const;
    [[nodiscard]] LogContents ReadLog() const { return test::ReadLog(logPath()); }

private:
    TempDir temp_{L"game"};
    std::wstring exeName_;
};

struct MessageBoxSeen {
    std::wstring caption;
    std::wstring text;
    std::chrono::steady_clock::time_point seenAt;
};

enum class BoxAnswer {
    Ok,           // press the OK button
    CloseButton,  // close the window as its title-bar button does
};

struct RunResult {
    bool started = false;
    DWORD processId = 0;  // for finding what the run started and left running
    bool timedOut = false;
    DWORD exitCode = 0;
    std::chrono::milliseconds elapsed{0};
    std::vector<MessageBoxSeen> boxes;
};

struct RunOptions {
    std::vector<std::wstring> arguments;
    BoxAnswer answer = BoxAnswer::Ok;
    std::chrono::milliseconds timeout{60000};
    bool printBoxes = false;  // echo each box to stdout (the demo)
    // Called once the program has started, with its process id, while its boxes are watched;
    // the run is then awaited (a test acts on the program's windows here).
    std::function<void(DWORD processId)> whileRunning{};
    // Starts the program with a DISPLAY no X server serves: it has no screen to show windows
    // on.
    bool withoutDisplay = false;
    std::wstring workingDir = {};  // the program's current folder; empty: its own folder
    // When set, receives what the program writes to its standard output and error (a console
    // program's report); otherwise both are NUL. The run returns once every holder of the
    // output has closed it: for programs that leave nothing running behind them.
    std::string* output = nullptr;
};

// A visible dialog window (class #32770) of the process: a message box (with its static text
// 0xFFFF) or, with messageBox false, a dialog without that text, such as the launcher dialog.
// Null when there is none.
[[nodiscard]] HWND FindProcessDialog(DWORD processId, bool messageBox);

// The file names of the modules a running process has loaded, in lower case
// ("kernel32.dll"); empty when the process cannot be looked at.
[[nodiscard]] std::vector<std::wstring> ProcessModules(DWORD processId);

// Starts the program, answers its message boxes and waits for its end. A run that outlives
// the timeout is ended and reported as timed out.
[[nodiscard]] RunResult RunProgram(const std::wstring& exePath, const RunOptions& options = {});

}  // namespace kickoff::test
