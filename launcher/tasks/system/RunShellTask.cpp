/*
 * Hands a configured command to cmd.exe as "/c <run>" and lets the launch go on whether or not
 * that start succeeds. Check and Run measure the command against the same limit, so one that Check
 * fails for its length is also one that Run does not start.
 */
#include "tasks/system/RunShellTask.h"

#include "base/TextHelpers.h"
#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"
#include "tasks/system/ProcessLaunch.h"

#include <windows.h>

namespace kickoff {

namespace {

// The command interpreter's parameters "/c <run>" (characters, terminator excluded), and so
// the longest `run`.
constexpr std::size_t kShellParameterChars = 1039;
// 1039 - 3 = 1036 characters.
constexpr std::size_t kRunChars = kShellParameterChars - 3;  // after "/c "

}  // namespace

std::shared_ptr<Task> RunShellTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<RunShellTask>(id, keys.section(), Settings{keys.Trimmed(L"run"), keys.Int(L"show", 0)}, inputs.game);
}

void RunShellTask::Check(TaskCheck& check) const
{
    CheckShowCommand(check, settings.show);
    check.OnKey(L"run");
    if (settings.run.empty()) {
        check.Warn(L"run is empty: cmd.exe is started with nothing to do");
    } else if (settings.run.size() > kRunChars) {
        check.Fail(FormatText(L"run is %u characters, over the %u that cmd.exe is given: RunShell fails",
                              static_cast<unsigned>(settings.run.size()), static_cast<unsigned>(kRunChars)));
    }
}

Next RunShellTask::Run()
{
    bool ok = false;
    std::wstring cmd;
    if (settings.run.size() > kRunChars) {
        // No API call has failed on this path, so the code is set by hand for the log line below,
        // which prints it.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    } else if (SystemProgramPath(SystemFolder::System, L"cmd.exe", cmd)) {
        // Not awaited: the task is done once the interpreter has started.
        ok = ShellRun(cmd, L"/c " + settings.run, std::wstring(), settings.show);
    }
    // Success means that the interpreter started; the result of the command itself is not seen.
    Logger::Instance().Print(Info, L"%s RunShell %s, Error=%u", name.c_str(), ok ? L"Success" : L"Fail",
                             GetLastError());
    return Next::Go;
}

}  // namespace kickoff
