/*
 * Starts a program, answers its message boxes from a second thread and gathers what the run did.
 * RunProgram prepares the standard handles and environment, creates the process, and then has up
 * to two helper threads at work: one draining the output pipe, one watching for boxes. It waits
 * for the process on the calling thread and joins both helpers before returning, so the result is
 * complete by then. The dialog search is shared by the watcher and by tests that look for a window
 * themselves.
 */
#include "KickoffRun.h"

#include "base/Handles.h"

#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace kickoff::test {

namespace {

// Text past 4095 characters is cut; a window that has gone gives an empty string.
std::wstring WindowText(HWND window)
{
    wchar_t text[4096] = {};
    GetWindowTextW(window, text, 4096);
    return text;
}

// Passed through EnumWindows to the callback: the first two fields say what to look for, the last
// receives the match.
struct DialogSearch {
    DWORD processId;
    bool messageBox;
    HWND found;
};

// Returning TRUE goes on to the next top-level window, FALSE ends the enumeration at the first
// match.
BOOL CALLBACK FindProcessDialogWindow(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<DialogSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window)) {
        return TRUE;
    }
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    // A message box is a dialog with a static text 0xFFFF; the launcher dialog has no controls.
    const bool hasText = GetDlgItem(window, 0xFFFF) != nullptr;
    if (lstrcmpW(className, L"#32770") != 0 || hasText != search->messageBox) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}

}  // namespace

std::vector<std::wstring> ProcessModules(DWORD processId)
{
    std::vector<std::wstring> modules;
    // A failed snapshot is INVALID_HANDLE_VALUE, as with CreateFileW, hence the file owner type.
    const UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
    if (!snapshot) {
        return modules;
    }
    MODULEENTRY32W entry{};
    // Module32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Module32FirstW(snapshot.get(), &entry); more; more = Module32NextW(snapshot.get(), &entry)) {
        std::wstring name = entry.szModule;
        CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
        modules.push_back(std::move(name));
    }
    return modules;
}

HWND FindProcessDialog(DWORD processId, bool messageBox)
{
    DialogSearch search{processId, messageBox, nullptr};
    // EnumWindows also returns FALSE when the callback stops it, so the outcome is read from
    // search.found, which stays null without a match.
    EnumWindows(FindProcessDialogWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

namespace {

// Watches for message boxes (dialog class #32770 with a static text 0xFFFF) of one process.
class BoxWatcher {
public:
    BoxWatcher(DWORD processId, BoxAnswer answer, bool print)
        : processId_(processId), answer_(answer), print_(print), thread_([this] { Watch(); })
    {
    }
    ~BoxWatcher() { (void)Finish(); }

    // Stops watching and hands over what was seen.
    std::vector<MessageBoxSeen> Finish()
    {
        // The boxes are handed over only after the join, so the vector needs no lock. A second
        // call, as from the destructor after an explicit Finish, finds no thread to join.
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        return std::move(boxes_);
    }

private:
    void Watch()
    {
        while (!stop_) {
            const HWND window = FindProcessDialog(processId_, true);
            if (window == nullptr) {
                Sleep(15);
                continue;
            }
            // Recorded before it is answered, while the window and its text still exist.
            MessageBoxSeen box{WindowText(window), WindowText(GetDlgItem(window, 0xFFFF)),
                               std::chrono::steady_clock::now()};
            if (print_) {
                std::printf("MessageBox [%s] %s\n", Narrow(box.caption).c_str(), Narrow(box.text).c_str());
                std::fflush(stdout);
            }
            boxes_.push_back(box);
            if (answer_ == BoxAnswer::Ok) {
                // Posted, not sent, so the watcher does not wait for the other process to handle
                // the message.
                PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            } else {
                PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            // Wait until that box is gone before looking for the next one.
            for (int i = 0; i < 500 && IsWindow(window) && !stop_; ++i) {
                Sleep(10);
            }
        }
    }

    DWORD processId_;
    BoxAnswer answer_;
    bool print_;
    std::vector<MessageBoxSeen> boxes_;
    std::atomic<bool> stop_{false};
    // Declared last so that it is initialised last: Watch starts at once and reads the fields
    // above.
    std::thread thread_;
};

// Quotes an argument so that the usual Windows command line parsing gives it back unchanged. Plain
// arguments pass as they are; an empty one becomes a pair of quotes, as it would otherwise vanish.
std::wstring QuoteArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: there they are doubled and one more escapes
        // the quote, so one backslash and a quote become three backslashes and a quote. Before
        // other characters the count stays as it was.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // Backslashes at the end stand before the closing quote and are doubled, or they would escape
    // it: a folder ending in one backslash gets two.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

}  // namespace

GameFolder::GameFolder(const std::wstring& exeName) : exeName_(exeName)
{
    // The copy may carry another name than the source, which lets a test run the launcher under
    // the name of a game's program.
    const std::wstring source = ProgramDir() + L"Kickoff64.exe";
    if (!CopyFileW(source.c_str(), exePath().c_str(), FALSE)) {
        throw std::runtime_error("cannot copy Kickoff64.exe into the game folder");
    }
    CreateDirectoryW((dir() + L"gamepatch").c_str(), nullptr);
}

std::wstring GameFolder::logPath() const
{
    // Only the last extension is dropped: "a.b.exe" logs to "a.b.log", and a name without a dot is
    // kept whole.
    const std::size_t dot = exeName_.find_last_of(L'.');
    return dir() + L"gamepatch\\" + (dot == std::wstring::npos ? exeName_ : exeName_.substr(0, dot)) + L".log";
}

void GameFolder::WriteConfig(const std::wstring& text) const
{
    WriteUtf16(configPath(), text);
}

// A pipe or process that cannot be created returns early with started still false; no helper
// thread exists at that point.
RunResult RunProgram(const std::wstring& exePath, const RunOptions& options)
{
    RunResult result;
    std::wstring commandLine = QuoteArgument(exePath);
    for (const std::wstring& argument : options.arguments) {
        commandLine += L" " + QuoteArgument(argument);
    }
    // The cut keeps the last backslash: "D:\g\x.exe" runs in "D:\g\".
    const std::wstring folder =
        options.workingDir.empty() ? exePath.substr(0, exePath.find_last_of(L'\\') + 1) : options.workingDir;
    // The program and whatever it starts (installers, the shell, Wine's background programs on
    // their first use) get NUL as their standard handles, not the test's: a long-lived one
    // holding the test's output pipe would keep CTest waiting until its time-out.
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    const UniqueFile nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (nul) {
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdInput = nul.get();
        startup.hStdOutput = nul.get();
        startup.hStdError = nul.get();
    }
    UniqueHandle outputRead;
    UniqueHandle outputWrite;
    if (options.output != nullptr) {
        options.output->clear();
        // Both pipe ends are created inheritable; the read end is then taken back, as it belongs
        // to this process alone.
        if (!CreatePipe(outputRead.put(), outputWrite.put(), &inheritable, 0) ||
            !SetHandleInformation(outputRead.get(), HANDLE_FLAG_INHERIT, 0)) {
            return result;
        }
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdOutput = outputWrite.get();
        startup.hStdError = outputWrite.get();
    }
    UniqueProcessInfo started;
    std::wstring environment;
    if (options.withoutDisplay) {
        const LPWCH strings = GetEnvironmentStringsW();
        // The block is a row of zero-terminated entries ended by an empty one. The copy leaves out
        // DISPLAY in any case of letters and is closed below with the same extra zero.
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += lstrlenW(entry) + 1) {
            if (_wcsnicmp(entry, L"DISPLAY=", 8) != 0) {
                environment.append(entry).push_back(L'\0');
            }
        }
        FreeEnvironmentStringsW(strings);
        // Wine brings a missing DISPLAY back from the parent's own environment: the program
        // gets one where no X server listens instead.
        environment.append(L"DISPLAY=:999").push_back(L'\0');
        environment.push_back(L'\0');
    }
    const auto begin = std::chrono::steady_clock::now();
    // The command line is passed as a writable buffer because CreateProcessW may change it.
    // Handles must be inheritable for the standard handles above to reach the program.
    if (!CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr,
                        nul || outputWrite ? TRUE : FALSE,
                        options.withoutDisplay ? CREATE_UNICODE_ENVIRONMENT : 0,
                        options.withoutDisplay ? environment.data() : nullptr, folder.c_str(), &startup,
                        started.put())) {
        return result;
    }
    result.started = true;
    result.processId = started.processId();
    // The pipe is read while the program runs, so that a long report cannot fill it and stall
    // the program; it ends when the program's copy of the write end closes.
    outputWrite.reset();
    std::thread reader;
    if (outputRead) {
        // Until the join below, this thread alone writes to the output string.
        reader = std::thread([&outputRead, output = options.output] {
            char buffer[4096];
            DWORD read = 0;
            while (ReadFile(outputRead.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
                output->append(buffer, read);
            }
        });
    }
    // Watching starts before the callback, so a box that appears while the callback runs is
    // answered too.
    BoxWatcher watcher(started.processId(), options.answer, options.printBoxes);
    // Runs on the calling thread: its time counts towards elapsed, but the timeout starts only
    // once it has returned.
    if (options.whileRunning) {
        options.whileRunning(started.processId());
    }
    if (WaitForSingleObject(started.process(), static_cast<DWORD>(options.timeout.count())) == WAIT_TIMEOUT) {
        result.timedOut = true;
        TerminateProcess(started.process(), 258);
        // Termination is not immediate; this wait lets the process end before its exit code is
        // read.
        WaitForSingleObject(started.process(), 5000);
    }
    // Taken before the helper threads are joined, so their shutdown does not count as run time.
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    result.boxes = watcher.Finish();
    GetExitCodeProcess(started.process(), &result.exitCode);
    if (reader.joinable()) {
        reader.join();
    }
    return result;
}

}  // namespace kickoff::test
