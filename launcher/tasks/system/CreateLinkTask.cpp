#include "tasks/system/CreateLinkTask.h"

#include "base/FileSystem.h"
#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"
#include "paths/PathVariables.h"
#include "tasks/system/ProcessLaunch.h"

#include <windows.h>

namespace kickoff {

namespace {

// mklink runs on its own: the link is looked for this many times, with a pause after each miss.
constexpr int kLinkChecks = 50;
constexpr DWORD kLinkCheckPauseMs = 20;

}  // namespace

std::shared_ptr<Task> CreateLinkTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<CreateLinkTask>(
        id, keys.section(),
        Settings{keys.Trimmed(L"src"), keys.Trimmed(L"dst"), keys.Int(L"type", 1), keys.Int(L"wait", 1)}, inputs.game);
}

bool CreateLinkTask::KnownType() const
{
    if (settings.linkType < 1 || settings.linkType > 3) {
        Logger::Instance().Print(Error, L"%s Unknown Link Type: %d", name.c_str(), settings.linkType);
        return false;
    }
    return true;
}

bool CreateLinkTask::HasPaths() const
{
    if (settings.src.empty() || settings.dst.empty()) {
        Logger::Instance().Print(Error, L"%s Src Or Dst Is Empty", name.c_str());
        return false;
    }
    return true;
}

bool CreateLinkTask::MakePlan(PlanSteps& steps, std::wstring& target, std::wstring& link) const
{
    steps.OnKey(L"type");
    if (!KnownType()) {
        return false;
    }
    steps.OnKey(settings.src.empty() ? L"src" : L"dst");
    if (!HasPaths()) {
        return false;
    }
    return steps.Path(L"src", settings.src, target) && steps.Path(L"dst", settings.dst, link) &&
           steps.Exists(L"src", target);
}

void CreateLinkTask::Check(TaskCheck& check) const
{
    std::wstring target;
    std::wstring link;
    if (!MakePlan(check, target, link)) {
        return;
    }
    check.OnKey(L"dst");
    if (PathExists(link)) {
        check.Note(L"Something is there already: mklink leaves it as it is");
        return;
    }
    check.Makes(link, target);
}

Next CreateLinkTask::Run()
{
    Logger& log = Logger::Instance();
    RunSteps steps(*this);
    std::wstring target;
    std::wstring link;
    if (!MakePlan(steps, target, link)) {
        return Next::Go;
    }
    // The folder the link will be in (empty when it would not fit the path buffer: mklink then
    // fails on its own).
    const std::wstring folder = GetPathFolder(link);
    if (!folder.empty() && !FolderExists(folder)) {
        // mklink does not make the folders it needs; it fails on its own if they still lack.
        const bool made = CreateDirectorys(folder);
        if (made) {
            SetLastError(ERROR_SUCCESS);  // the look-ups of the folders it made leave code 2 behind
        }
        log.Print(Info, L"%s CreateDirectorys %s: %s, Error=%u", name.c_str(), made ? L"Success" : L"Fail",
                  folder.c_str(), GetLastError());
    }
    const bool ok = MakeLink(target, link, settings.linkType);
    log.Print(Info, L"%s Create %s, Error=%u", name.c_str(), ok ? L"Success" : L"Fail", GetLastError());
    if (!ok) {
        return Next::Go;
    }
    // Give mklink a moment, so that a task after this one finds the link. What the polling
    // finds is not reported: mklink leaves an existing path as it was, and that path is found.
    for (int check = 0; check < kLinkChecks && !PathExists(link); ++check) {
        Sleep(kLinkCheckPauseMs);
    }
    return Next::Go;
}

}  // namespace kickoff
