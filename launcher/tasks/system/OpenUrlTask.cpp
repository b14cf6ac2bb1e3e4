/*
 * Has the shell open either a program with its parameters or, when exe is empty, whatever param
 * names. MakePlan builds the Plan that Check comments on and Run passes to ShellRun. When it
 * returns false, plan.file tells the two failures apart: empty means the path steps failed and
 * logged it, filled means the program's folder could not be taken and the last-error code is still
 * to be reported.
 */
#include "tasks/system/OpenUrlTask.h"

#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"
#include "base/TextHelpers.h"
#include "paths/PathVariables.h"
#include "tasks/system/ProcessLaunch.h"

#include <windows.h>

namespace kickoff {

std::shared_ptr<Task> OpenUrlTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<OpenUrlTask>(id, keys.section(), Settings{keys.Trimmed(L"exe"), keys.Trimmed(L"param")}, inputs.game);
}

bool OpenUrlTask::MakePlan(PlanSteps& steps, Plan& plan) const
{
    if (settings.exe.empty()) {
        // The shell opens the address or document with its default handler.
        plan.file = settings.param;
        return true;
    }
    std::wstring path;
    if (!steps.ExistingPath(L"exe", settings.exe, path)) {
        return false;
    }
    // Set before ProgramFolder is tried, because Check and Run tell its failure by a filled file.
    // The quotes keep a path with spaces in one piece.
    plan.file = L"\"" + path + L"\"";
    plan.parameters = settings.param;
    return ProgramFolder(path, plan.folder);
}

void OpenUrlTask::Check(TaskCheck& check) const
{
    Plan plan;
    const bool opens = MakePlan(check, plan);
    if (settings.exe.empty()) {
        check.OnKey(L"param");
        if (settings.param.empty()) {
            check.Warn(L"exe and param are empty: the shell is given nothing to open");
        } else {
            check.Note(L"Opened with its default handler: " + settings.param);
        }
    } else if (!opens && !plan.file.empty()) {
        check.Fail(FormatText(L"Its folder cannot be taken: OpenUrl fails, Error=%u", GetLastError()));
    }
}

Next OpenUrlTask::Run()
{
    RunSteps steps(*this);
    Plan plan;
    const bool planned = MakePlan(steps, plan);
    if (!planned && plan.file.empty()) {
        return Next::Go;  // the path steps said why
    }
    // If the plan failed, ShellRun is skipped and the line below logs Fail with the code left by
    // ProgramFolder.
    const bool ok = planned && ShellRun(plan.file, plan.parameters, plan.folder, SW_SHOW);
    Logger::Instance().Print(Info, L"%s OpenUrl %s, Error=%u: %s", name.c_str(), ok ? L"Success" : L"Fail",
                             GetLastError(), plan.file.c_str());
    return Next::Go;
}

}  // namespace kickoff
