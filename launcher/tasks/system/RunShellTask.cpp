#include "tasks/system/RunShellTask.h"

#include "base/TextHelpers.h"
#include "config/SectionReader.h"
#include "config/TaskCheck.h"
#include "core/Logger.h"
#include "tasks/system/ProcessLaunch.h"

#include <windows.h>

namespace kickoff {

namespace {

// The command interpreter's parameters "/c <run>" (characters, terminator excluded).
constexpr std::size_t kShellParameterChars = 1039;

}  // namespace

std::shared_ptr<Task> RunShellTask::Make(std::int32_t id, const SectionReader& keys)
{
    return std::make_shared<RunShellTask>(id, keys.section(), Settings{keys.Trimmed(L"run"), keys.Int(L"show", 0)});
}

void RunShellTask::Check(TaskCheck& check) const
{
    constexpr std::size_t kSwitch = 3;  // "/c "
    check.OnKey(L"show");
    if (!IsShowCommand(settings.show)) {
        check.Warn(FormatText(L"show %d is no window state (0 to %d)", settings.show, SW_MAX));
    }
    check.OnKey(L"run");
    if (settings.run.empty()) {
        check.Warn(L"run is empty: cmd.exe is started with nothing to do");
    } else if (settings.run.size() > kShellParameterChars - kSwitch) {
        check.Fail(FormatText(L"run is %u characters, over the %u that cmd.exe is given: RunShell fails",
                              static_cast<unsigned>(settings.run.size()),
                              static_cast<unsigned>(kShellParameterChars - kSwitch)));
    }
}

int RunShellTask::Run(std::int32_t* /*continueRun*/)
{
    constexpr std::size_t kSwitch = 3;  // "/c "
    bool ok = false;
    std::wstring cmd;
    if (settings.run.size() > kShellParameterChars - kSwitch) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    } else if (SystemProgramPath(SystemFolder::System, L"cmd.exe", cmd)) {
        // Not awaited: the task is done once the interpreter has started.
        ok = ShellRun(cmd, L"/c " + settings.run, std::wstring(), settings.show);
    }
    Logger::Instance().Print(Info, L"%s RunShell %s, Error=%u", name.c_str(), ok ? L"Success" : L"Fail",
                             GetLastError());
    return 0;
}

}  // namespace kickoff
