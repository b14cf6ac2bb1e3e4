#include "tasks/system/RunExeTask.h"

#include "base/TextEncoding.h"
#include "base/TextHelpers.h"
#include "config/SectionReader.h"
#include "config/TaskCheck.h"
#include "core/LaunchContext.h"
#include "core/Logger.h"
#include "paths/PathVariables.h"
#include "tasks/system/ProcessLaunch.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>

namespace kickoff {

namespace {

// Batch and script command lines (characters, terminator excluded).
constexpr std::size_t kInterpreterCommandLineChars = 519;

enum class RunKind { Batch, Script, Program };

bool HasExtension(const std::wstring& path, const wchar_t* extension)
{
    return _wcsicmp(PathFindExtensionW(path.c_str()), extension) == 0;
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

bool Listed(const std::shared_ptr<IdList>& ids, std::int32_t id)
{
    return ids && std::find(ids->begin(), ids->end(), id) != ids->end();
}

// "path" followed by the task's parameters. When the interpreter parses the line, the launch
// arguments (outside input) are escaped for it; `param` is the operator's and used as written.
// False with the last-error code when they cannot be passed unchanged or the line exceeds
// `capacity`.
bool BuildRunCommandLine(const Task& task, const std::wstring& path, const std::wstring& param,
                         std::size_t capacity, std::wstring& commandLine)
{
    std::wstring line = L"\"" + path + L"\"";
    if (InterpreterParses(path)) {
        const std::wstring extra = LaunchArguments(task.id);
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
        const std::wstring parameters = BuildRunParam(task.id, param);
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

}  // namespace

std::wstring LaunchArguments(std::int32_t id)
{
    const LaunchContext& context = GetLaunchContext();
    std::string extra;
    if (Listed(context.brightadPosIds, id)) {
        extra = context.brightadPosText;
    }
    if (Listed(context.transmitIds, id) && context.transmitText[0] != '\0') {
        if (!extra.empty()) {
            extra += ' ';
        }
        extra += context.transmitText;
    }
    return extra.empty() ? std::wstring() : AnsiToWide(extra);
}

std::wstring BuildRunParam(std::int32_t id, const std::wstring& param)
{
    const std::wstring extra = LaunchArguments(id);
    if (extra.empty()) {
        return param;
    }
    return param.empty() ? extra : param + L" " + extra;
}

std::shared_ptr<Task> RunExeTask::Make(std::int32_t id, const SectionReader& keys)
{
    return std::make_shared<RunExeTask>(id, keys.section(),
                                        Settings{keys.Trimmed(L"exe"), keys.Trimmed(L"param"), keys.Int(L"show", 1),
                                                 keys.Int(L"wait_process_exit", 0) != 0});
}

void RunExeTask::Check(TaskCheck& check) const
{
    check.OnKey(L"show");
    if (!IsShowCommand(settings.show)) {
        check.Warn(FormatText(L"show %d is no window state (0 to %d)", settings.show, SW_MAX));
    }
    std::wstring path;
    if (!check.ExistingPath(L"exe", settings.exe, path)) {
        return;
    }
    check.OnKey(L"param");
    const RunKind kind = KindOf(path);
    if (kind == RunKind::Script) {
        check.Note(settings.param.empty() ? L"Run by wscript.exe" : L"Run by wscript.exe, which gets no param");
    } else {
        // Checked without launch arguments: those come with a player's start.
        const bool batch = kind == RunKind::Batch;
        const std::size_t capacity = batch ? kInterpreterCommandLineChars : kCommandLineChars;
        std::wstring commandLine;
        if (BuildRunCommandLine(*this, path, settings.param, capacity, commandLine)) {
            check.Note((batch ? L"Run by cmd.exe: " : L"Command line: ") + commandLine);
        } else {
            check.Fail(FormatText(L"The command line is over %u characters: %s fails", static_cast<unsigned>(capacity),
                                  batch ? L"RunBatch" : L"RunExe"));
        }
    }
    if (settings.waitProcessExit) {
        check.OnKey(L"wait_process_exit");
        check.Note(L"The run waits until the program has ended");
    }
}

int RunExeTask::Run(std::int32_t* /*continueRun*/)
{
    Logger& log = Logger::Instance();
    std::wstring path;
    if (!ResolveExistingPath(name, settings.exe, path)) {
        return 0;
    }
    // The exit code itself is not used: asking for it is what makes StartProcess wait.
    DWORD exitCode = 0;
    DWORD* const waitFor = settings.waitProcessExit ? &exitCode : nullptr;

    switch (KindOf(path)) {
    case RunKind::Batch: {
        // No working folder: the batch runs in the launcher's current folder.
        std::wstring commandLine;
        const bool ok = BuildRunCommandLine(*this, path, settings.param, kInterpreterCommandLineChars, commandLine) &&
                        StartProcess(commandLine, std::wstring(), settings.show, waitFor);
        log.Print(Info, L"%s RunBatch %s, Error=%u: %s", name.c_str(), Outcome(ok), GetLastError(), path.c_str());
        break;
    }
    case RunKind::Script: {
        // The script gets neither param nor the launch arguments.
        std::wstring wscript;
        bool ok = SystemProgramPath(SystemFolder::System, L"wscript.exe", wscript);
        if (ok) {
            const std::wstring commandLine = L"\"" + wscript + L"\" \"" + path + L"\"";
            if (commandLine.size() > kInterpreterCommandLineChars) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                ok = false;
            } else {
                ok = StartProcess(commandLine, std::wstring(), settings.show, waitFor);
            }
        }
        log.Print(Info, L"%s RunWscript %s, Error=%u: %s", name.c_str(), Outcome(ok), GetLastError(), path.c_str());
        break;
    }
    case RunKind::Program: {
        std::wstring commandLine;
        std::wstring folder;
        const bool ok = BuildRunCommandLine(*this, path, settings.param, kCommandLineChars, commandLine) &&
                        ProgramFolder(path, folder) && StartProcess(commandLine, folder, settings.show, waitFor);
        log.Print(Info, L"%s RunExe %s, Error=%u: %s", name.c_str(), Outcome(ok), GetLastError(),
                  commandLine.c_str());
        break;
    }
    }
    return 0;
}

}  // namespace kickoff
