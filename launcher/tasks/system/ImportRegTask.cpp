#include "tasks/system/ImportRegTask.h"

#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"
#include "paths/PathVariables.h"
#include "tasks/system/ProcessLaunch.h"

#include <windows.h>
#include <shlwapi.h>

namespace kickoff {

namespace {

// Key delimiter: 1 doubles backslashes as .reg strings need, 2 writes slashes, anything else
// keeps the separators as they are.
wchar_t DelimiterOf(std::int32_t code)
{
    switch (code) {
    case 1: return L'\\';
    case 2: return L'/';
    default: return L'\0';
    }
}

}  // namespace

std::wstring RegCopyPath(const std::wstring& path)
{
    std::wstring copy = path;
    copy.insert(static_cast<std::size_t>(PathFindExtensionW(path.c_str()) - path.c_str()), L"_rg64");
    return copy;
}

void LogFillRegFail(const std::wstring& taskName, const std::wstring& file, const std::wstring& reason)
{
    const DWORD error = GetLastError();
    Logger::Instance().Print(Error, L"%s FillReg Fail, Error=%u: %s, %s", taskName.c_str(), error, file.c_str(),
                             reason.c_str());
}

std::shared_ptr<Task> ImportRegTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<ImportRegTask>(id, keys.section(),
                                           Settings{keys.Trimmed(L"src"), DelimiterOf(keys.Int(L"delimiter", 1))}, inputs.game);
}

bool ImportRegTask::MakePlan(PlanSteps& steps, std::wstring& path) const
{
    return steps.ExistingPath(L"src", settings.src, path);
}

void ImportRegTask::Check(TaskCheck& check) const
{
    std::wstring path;
    (void)MakePlan(check, path);
}

Next ImportRegTask::Run()
{
    Logger& log = Logger::Instance();
    RunSteps steps(*this);
    std::wstring path;
    if (!MakePlan(steps, path)) {
        return Next::Go;
    }
    // The game's folder, without its trailing backslash.
    std::wstring replacement = game.Root();
    if (!replacement.empty()) {
        replacement.pop_back();
    }
    std::wstring reason;
    const std::wstring importPath =
        ReplaceFileVariables(path, replacement, settings.delimiter, RegCopyPath(path), &reason);
    if (importPath.empty()) {
        LogFillRegFail(name, path, reason);
        return Next::Go;
    }
    const bool ok = ImportReg(importPath);
    log.Print(Info, L"%s ImportReg %s, Error=%u: %s", name.c_str(), ok ? L"Success" : L"Fail", GetLastError(),
              importPath.c_str());
    return Next::Go;
}

}  // namespace kickoff
