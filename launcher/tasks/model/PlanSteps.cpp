/*
 * Forwards a running task's path steps to the helpers TaskCheck also calls.
 */
#include "tasks/model/PlanSteps.h"

#include "paths/PathVariables.h"
#include "tasks/model/Task.h"

namespace kickoff {

bool RunSteps::Path(const wchar_t* /*key*/, const std::wstring& value, std::wstring& path)
{
    return ResolvePath(task_.name, value, path, task_.game);
}

bool RunSteps::Exists(const wchar_t* /*key*/, const std::wstring& path)
{
    // Unlike TaskCheck, consults no paths recorded through Makes.
    return RequireExisting(task_.name, path);
}

}  // namespace kickoff
