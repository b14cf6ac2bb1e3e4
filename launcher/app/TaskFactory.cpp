/*
 * Maps section names to type codes, and type codes to task objects, through one table.
 * ReadTaskConfig gets a section's code from TaskTypeOfSection; later SelectTasks has
 * SelectSections put the sections in list order and calls MakeTask for each, which goes on to the
 * row's Make. The runner comes back to the same rows through FactsOfType to decide on waiting and
 * threads.
 */
#include "app/TaskFactory.h"

#include "tasks/model/SectionReader.h"
#include "base/Logger.h"
#include "tasks/dialog/ShowKickoffDlgTask.h"
#include "tasks/documents/ModifyIniTask.h"
#include "tasks/documents/ModifyJsonTask.h"
#include "tasks/documents/ModifyXmlTask.h"
#include "tasks/system/CreateLinkTask.h"
#include "tasks/system/ImportAssociateGamesRegTask.h"
#include "tasks/system/ImportRegTask.h"
#include "tasks/system/OpenUrlTask.h"
#include "tasks/system/OperateFileTask.h"
#include "tasks/system/RunExeTask.h"
#include "tasks/system/RunShellTask.h"
#include "tasks/system/ShowMessageTask.h"
#include "tasks/system/WaitTask.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace kickoff {

namespace {

// `make` takes the id, the section's reader and the inputs. The lookups below all walk the table
// of these rows, so a new type needs its row there.
struct TaskTypeRow {
    const wchar_t* keyword;
    std::int32_t type;
    TaskMaker make;
    TaskTypeFacts facts;
};

// The runner's columns.
constexpr TaskTypeFacts kInOrder{.waitsForPrerequisites = false, .mayRunApart = false};
// Only the first of these tasks in a list really waits: the runner's join releases the thread
// handle, and later joins find it empty and return at once.
constexpr TaskTypeFacts kAfterPrerequisites{.waitsForPrerequisites = true, .mayRunApart = false};
// With wait=0 on a thread of its own, started in list order and joined after the loop.
constexpr TaskTypeFacts kMayRunApart{.waitsForPrerequisites = false, .mayRunApart = true};

// Searched in this order; the first keyword that begins with a section's type part wins,
// so "r" is reg and "ru" is run. A type whose tasks start programs the runtime packages
// may be needed for (run, url, shell and the dialog's buttons) waits for the prerequisite
// thread, the first such task of the list does.
constexpr TaskTypeRow kTaskTypes[] = {
    {L"link", kTaskLink, CreateLinkTask::Make, kMayRunApart},
    {L"file", kTaskFile, OperateFileTask::Make, kMayRunApart},
    {L"reg", kTaskReg, ImportRegTask::Make, kInOrder},
    {L"run", kTaskRun, RunExeTask::Make, kAfterPrerequisites},
    {L"url", kTaskUrl, OpenUrlTask::Make, kAfterPrerequisites},
    {L"msg", kTaskMsg, ShowMessageTask::Make, kInOrder},
    {L"shell", kTaskShell, RunShellTask::Make, kAfterPrerequisites},
    {L"ini", kTaskIni, ModifyIniTask::Make, kInOrder},
    {L"json", kTaskJson, ModifyJsonTask::Make, kInOrder},
    {L"xml", kTaskXml, ModifyXmlTask::Make, kInOrder},
    {L"wait", kTaskWait, WaitTask::Make, kInOrder},
    {L"dlg", kTaskDlg, ShowKickoffDlgTask::Make, kAfterPrerequisites},
    {L"assreg", kTaskAssReg, ImportAssociateGamesRegTask::Make, kInOrder},
};

const TaskTypeRow* RowOf(std::int32_t type) noexcept
{
    for (const TaskTypeRow& row : kTaskTypes) {
        if (row.type == type) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

std::wstring TaskTypePart(const std::wstring& sectionName)
{
    return sectionName.substr(0, sectionName.find(L'_'));
}

std::int32_t TaskTypeOfSection(const std::wstring& sectionName)
{
    const std::wstring typePart = TaskTypePart(sectionName);
    for (const TaskTypeRow& row : kTaskTypes) {
        // The type part may be shorter than the keyword but not longer: S_4 gives "S" and so
        // shell, while runs_4 matches nothing. Moving a row can change the type of a short name.
        if (typePart.size() <= wcslen(row.keyword) && _wcsnicmp(row.keyword, typePart.c_str(), typePart.size()) == 0) {
            return row.type;
        }
    }
    return 0;
}

std::shared_ptr<Task> MakeTask(std::int32_t id, std::int32_t type, const std::wstring& sectionName,
                               const std::wstring& iniPath, const TaskInputs& inputs)
{
    return MakeTask(id, type, SectionReader(iniPath, sectionName), inputs);
}

std::shared_ptr<Task> MakeTask(std::int32_t id, std::int32_t type, const SectionReader& keys,
                               const TaskInputs& inputs)
{
    const TaskTypeRow* row = RowOf(type);
    return row != nullptr ? row->make(id, keys, inputs) : nullptr;
}

std::wstring TaskKeyword(std::int32_t type)
{
    const TaskTypeRow* row = RowOf(type);
    // An empty literal and not null, because a std::wstring cannot be built from a null pointer.
    return row != nullptr ? row->keyword : L"";
}

TaskTypeFacts FactsOfType(std::int32_t type) noexcept
{
    const TaskTypeRow* row = RowOf(type);
    return row != nullptr ? row->facts : kInOrder;
}

std::vector<std::wstring> TaskKeywords()
{
    std::vector<std::wstring> keywords;
    for (const TaskTypeRow& row : kTaskTypes) {
        keywords.emplace_back(row.keyword);
    }
    return keywords;
}

// The pointers lead into config.sections, so the config must outlive them and its sections must
// not be changed meanwhile.
std::vector<const TaskSection*> SelectSections(const TaskConfig& config)
{
    std::vector<const TaskSection*> selected;
    // An idlist whose pieces were all dropped by ParseIdList is empty too, and also selects every
    // section.
    if (config.idList.empty()) {
        for (const TaskSection& section : config.sections) {
            selected.push_back(&section);
        }
    } else {
        for (const std::int32_t id : config.idList) {
            auto it = std::find_if(config.sections.begin(), config.sections.end(),
                                   [id](const TaskSection& section) { return section.id == id; });
            if (it == config.sections.end()) {
                Logger::Instance().Print(Warning, L"Unknown Task Id: %d", id);
                continue;
            }
            // find_if stops at the first section of the id, and the sort by id puts the others
            // right behind it. With sections 1, 3, 3 and idlist 3,1,3 the result is 3, 3, 1, 3, 3.
            for (; it != config.sections.end() && it->id == id; ++it) {
                selected.push_back(&*it);
            }
        }
    }
    return selected;
}

TaskList SelectTasks(const TaskConfig& config, const TaskInputs& inputs)
{
    const std::vector<const TaskSection*> selected = SelectSections(config);
    TaskList tasks;
    for (const TaskSection* section : selected) {
        // A code without a row yields null and is left out, so the list can be shorter than the
        // selection. A section selected twice goes through MakeTask twice.
        if (std::shared_ptr<Task> task =
                MakeTask(section->id, section->type, section->sectionName, config.iniPath, inputs)) {
            tasks.push_back(std::move(task));
        }
    }
    return tasks;
}

}  // namespace kickoff
