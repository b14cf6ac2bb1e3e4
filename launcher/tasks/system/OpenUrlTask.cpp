#include "tasks/system/OpenUrlTask.h"

#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"
#include "paths/PathVariables.h"
#include "tasks/system/ProcessLaunch.h"

#include <windows.h>

namespace kickoff {

std::shared_ptr<Task> OpenUrlTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<OpenUrlTask>(id, keys.section(), Settings{keys.Trimmed(L"exe"), keys.Trimmed(L"param")}, inputs.game);
}

void OpenUrlTask::Check(TaskCheck& check) const
{
    if (settings.exe.empty()) {
        check.OnKey(L"param");
        if (settings.param.empty()) {
            check.Warn(L"exe and param are empty: the shell is given nothing to open");
        } else {
            check.Note(L"Opened with its default handler: " + settings.param);
        }
        return;
    }
    std::wstring path;
    (void)check.ExistingPath(L"exe", settings.exe, path);
}

Next OpenUrlTask::Run()
{
    Logger& log = Logger::Instance();
    if (settings.exe.empty()) {
        // The shell opens the address or document with its default handler.
        const bool ok = ShellRun(settings.param, std::wstring(), std::wstring(), SW_SHOW);
        log.Print(Info, L"%s OpenUrl %s, Error=%u: %s", name.c_str(), ok ? L"Success" : L"Fail", GetLastError(),
                  settings.param.c_str());
        return Next::Go;
    }

    std::wstring path;
    if (!ResolveExistingPath(name, settings.exe, path, game)) {
        return Next::Go;
    }
    const std::wstring file = L"\"" + path + L"\"";
    std::wstring folder;
    const bool ok = ProgramFolder(path, folder) && ShellRun(file, settings.param, folder, SW_SHOW);
    log.Print(Info, L"%s OpenUrl %s, Error=%u: %s", name.c_str(), ok ? L"Success" : L"Fail", GetLastError(),
              file.c_str());
    return Next::Go;
}

}  // namespace kickoff
