#include "tasks/system/RunExeTask.h"

#include "base/FileSystem.h"
#include "base/TextEncoding.h"
#include "base/TextHelpers.h"
#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"
#include "paths/PathVariables.h"
#include "tasks/system/ProcessLaunch.h"

#include <windows.h>

#include <algorithm>

namespace kickoff {

namespace {

// Batch and script command lines (characters, terminator excluded).
constexpr std::size_t kInterpreterCommandLineChars = 519;

enum class RunKind { Batch, Script, Program };

bool HasExtension(const std::wstring& path, const wchar_t* extension)
{
    return _wcsicmp(FindExtension(path.c_str()), extension) == 0;
}

RunKind KindOf(const std::wstring& path)
{
    if (HasExtension(path, L".bat")) {
        return RunKind::Batch;
    }
    return HasExtension(path, L".vbs") ? RunKind::Script : RunKind::Program;
}

// Batch files, .cmd ones too, are run by the command interpreter, which parses their command
// line: text from outside must be escaped for it.
bool InterpreterParses(const std::wstring& path)
{
    return HasExtension(path, L".bat") || HasExtension(path, L".cmd");
}

bool Listed(const IdList& ids, std::int32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// "path" followed by the task's parameters. When the interpreter parses the line, the launch
// arguments (outside input) are escaped for it; `param` is the operator's and used as written.
// False with the last-error code when they cannot be passed unchanged or the line exceeds
// `capacity`.
bool BuildRunCommandLine(const RunExeTask& task, const std::wstring& path, std::size_t capacity,
                         std::wstring& commandLine)
{
    const std::wstring& param = task.settings.param;
    std::wstring line = L"\"" + path + L"\"";
    if (InterpreterParses(path)) {
        const std::wstring& extra = task.settings.launchArguments;
        if (!param.empty()) {
            line += L" " + param;
        }
        if (!extra.empty()) {
            std::wstring withExtra = line + L" ";
            if (!AppendForCommandInterpreter(withExtra, extra)) {
                Logger::Instance().Print(Error, L"%s Launch Arguments Hold %% Or A Line Break, Not Started: %s",
                                         task.name.c_str(), path.c_str());
                commandLine = std::move(line);
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            line = std::move(withExtra);
        }
    } else {
        const std::wstring parameters = BuildRunParam(param, task.settings.launchArguments);
        if (!parameters.empty()) {
            line += L" " + parameters;
        }
    }
    commandLine = std::move(line);
    if (commandLine.size() > capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    return true;
}

const wchar_t* Outcome(bool ok)
{
    return ok ? L"Success" : L"Fail";
}

// How a file is started: its kind, the command line and the working folder (empty: the
// launcher's current folder).
struct RunPlan {
    RunKind kind = RunKind::Program;
    std::wstring commandLine;
    std::wstring folder;
};

// The steps before a file is started, by its kind. False with the last-error code when the
// command line or the folder cannot be made.
bool PlanRun(const RunExeTask& task, const std::wstring& path, RunPlan& plan)
{
    plan.kind = KindOf(path);
    switch (plan.kind) {
    case RunKind::Batch:
        // No working folder: the batch runs in the launcher's current folder.
        return BuildRunCommandLine(task, path, kInterpreterCommandLineChars, plan.commandLine);
    case RunKind::Script: {
        // The script gets neither param nor the launch arguments.
        std::wstring wscript;
        if (!SystemProgramPath(SystemFolder::System, L"wscript.exe", wscript)) {
            return false;
        }
        plan.commandLine = L"\"" + wscript + L"\" \"" + path + L"\"";
        if (plan.commandLine.size() > kInterpreterCommandLineChars) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        return true;
    }
    case RunKind::Program:
        return BuildRunCommandLine(task, path, kCommandLineChars, plan.commandLine) &&
               ProgramFolder(path, plan.folder);
    }
    return false;
}

// The step's name in the log lines of each kind.
const wchar_t* StepName(RunKind kind)
{
    switch (kind) {
    case RunKind::Batch: return L"RunBatch";
    case RunKind::Script: return L"RunWscript";
    default: return L"RunExe";
    }
}

}  // namespace

std::wstring LaunchArguments(std::int32_t id, const TaskInputs& inputs)
{
    std::string extra;
    if (Listed(inputs.brightadPosIds, id)) {
        extra = inputs.launch.brightadPosText;
    }
    if (Listed(inputs.transmitIds, id) && inputs.launch.transmitText[0] != '\0') {
        if (!extra.empty()) {
            extra += ' ';
        }
        extra += inputs.launch.transmitText;
    }
    return extra.empty() ? std::wstring() : AnsiToWide(extra);
}

std::wstring BuildRunParam(const std::wstring& param, const std::wstring& launchArguments)
{
    if (launchArguments.empty()) {
        return param;
    }
    return param.empty() ? launchArguments : param + L" " + launchArguments;
}

std::shared_ptr<Task> RunExeTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<RunExeTask>(id, keys.section(),
                                        Settings{keys.Trimmed(L"exe"), keys.Trimmed(L"param"), keys.Int(L"show", 1),
                                                 keys.Int(L"wait_process_exit", 0) != 0, LaunchArguments(id, inputs)},
                                        inputs.game);
}

void RunExeTask::Check(TaskCheck& check) const
{
    CheckShowCommand(check, settings.show);
    std::wstring path;
    if (!check.ExistingPath(L"exe", settings.exe, path)) {
        return;
    }
    // Planned without launch arguments: those come with a player's start.
    check.OnKey(L"param");
    RunPlan plan;
    if (!PlanRun(*this, path, plan)) {
        const DWORD error = GetLastError();
        if (error == ERROR_INSUFFICIENT_BUFFER) {
            const std::size_t capacity = plan.kind == RunKind::Program ? kCommandLineChars : kInterpreterCommandLineChars;
            check.Fail(FormatText(L"The command line is over %u characters: %s fails", static_cast<unsigned>(capacity),
                                  StepName(plan.kind)));
        } else {
            check.Fail(FormatText(L"%s fails, Error=%u", StepName(plan.kind), error));
        }
    } else if (plan.kind == RunKind::Script) {
        check.Note(L"Run by wscript.exe" + std::wstring(settings.param.empty() ? L"" : L", which gets no param") +
                   L": " + plan.commandLine);
    } else {
        check.Note((plan.kind == RunKind::Batch ? L"Run by cmd.exe: " : L"Command line: ") + plan.commandLine);
    }
    if (settings.waitProcessExit) {
        check.OnKey(L"wait_process_exit");
        check.Note(L"The run waits until the program has ended");
    }
}

Next RunExeTask::Run()
{
    Logger& log = Logger::Instance();
    std::wstring path;
    if (!ResolveExistingPath(name, settings.exe, path, game)) {
        return Next::Go;
    }
    // The exit code itself is not used: asking for it is what makes StartProcess wait.
    DWORD exitCode = 0;
    DWORD* const waitFor = settings.waitProcessExit ? &exitCode : nullptr;

    RunPlan plan;
    const bool ok = PlanRun(*this, path, plan) &&
                    StartProcess(plan.commandLine, plan.folder, settings.show, waitFor);
    // A program's line names what was started; a batch's or script's names the file.
    const std::wstring& shown = plan.kind == RunKind::Program ? plan.commandLine : path;
    log.Print(Info, L"%s %s %s, Error=%u: %s", name.c_str(), StepName(plan.kind), Outcome(ok), GetLastError(),
              shown.c_str());
    return Next::Go;
}

}  // namespace kickoff
