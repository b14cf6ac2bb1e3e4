/*
 * Decides which sections of a config run and in what order, and turns each into a task object.
 * SelectTasks picks the sections, from the id list or all of them, and calls MakeTask for each;
 * MakeTask reads the keys its type needs and passes them, with the defaults for missing keys, to
 * the constructor. Most types read single keys through SectionReader, while json and xml take
 * their whole section as a list of edits.
 */
#include "TaskFactory.h"

#include "TextHelpers.h"
#include "core/Logger.h"
#include "dialog/ShowKickoffDlgTask.h"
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
#include <cstdio>

namespace kickoff {

namespace {

// Number range of the ini task's skv keys.
constexpr int kFirstIniEdit = 1;
// Inclusive: skv199 is the last key asked for.
constexpr int kLastIniEdit = 199;

// Reads the keys of one section.
class SectionReader {
public:
    // Keeps references, so both strings have to outlive the reader and a temporary must not be
    // passed. MakeTask meets this with its own parameters.
    SectionReader(const std::wstring& iniPath, const std::wstring& section) : ini_(iniPath), section_(section) {}

    // A missing key and an empty value look the same, both an empty string. A value that does not
    // fit the buffer is cut to kIniValueChars - 1 characters.
    [[nodiscard]] std::wstring Raw(const wchar_t* key) const
    {
        std::vector<wchar_t> value(kIniValueChars, L'\0');
        const DWORD length =
            GetPrivateProfileStringW(section_.c_str(), key, L"", value.data(), kIniValueChars, ini_.c_str());
        return std::wstring(value.data(), length);
    }
    [[nodiscard]] std::wstring Trimmed(const wchar_t* key) const
    {
        std::wstring value = Raw(key);
        TrimSpace(value);
        return value;
    }
    // The fallback stands in for a missing key only, so a key set to 0 stays 0.
    [[nodiscard]] std::int32_t Int(const wchar_t* key, std::int32_t fallback) const
    {
        return static_cast<std::int32_t>(GetPrivateProfileIntW(section_.c_str(), key, fallback, ini_.c_str()));
    }

private:
    const std::wstring& ini_;
    const std::wstring& section_;
};

// Codes other than 1 and 2 give a null character in place of a delimiter. MakeTask passes 1 when
// the key is missing, so the backslash is the default.
wchar_t DelimiterOf(std::int32_t code)
{
    switch (code) {
    case 1: return L'\\';
    case 2: return L'/';
    default: return L'\0';
    }
}

// Edits come in the order of their numbers, wherever they stand in the section. Gaps are allowed:
// skv1 and skv7 alone give two edits, in that order. Values are not trimmed here.
std::vector<std::wstring> ReadIniEdits(const SectionReader& keys)
{
    std::vector<std::wstring> edits;
    for (int number = kFirstIniEdit; number <= kLastIniEdit; ++number) {
        wchar_t key[16] = {};
        std::swprintf(key, 16, L"skv%d", number);
        std::wstring value = keys.Raw(key);
        if (!value.empty()) {
            edits.push_back(std::move(value));
        }
    }
    return edits;
}

// The json and xml sections: the first line whose key is exactly "src" names the document;
// every other line, a later "src" or "SRC" included, is an edit.
std::pair<std::wstring, KeyValuePairs> ReadDocumentSection(const std::wstring& iniPath, const std::wstring& section)
{
    KeyValuePairs pairs = ReadSectionPairs(iniPath, section);
    std::wstring src;
    // The loop must end right after the erase, which invalidates the iterator. Without a "src"
    // line the name stays empty and every pair is an edit.
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        if (it->first == L"src") {
            src = it->second;
            TrimSpace(src);
            pairs.erase(it);
            break;
        }
    }
    return {std::move(src), std::move(pairs)};
}

}  // namespace

// Gives null for a type that has no case here, and SelectTasks leaves such a section out. The
// numbers passed to keys.Int are the defaults for keys the section does not set.
std::shared_ptr<Task> MakeTask(std::int32_t id, std::int32_t type, const std::wstring& sectionName,
                               const std::wstring& iniPath)
{
    const SectionReader keys(iniPath, sectionName);
    switch (type) {
    case kTaskLink:
        return std::make_shared<CreateLinkTask>(id, sectionName, keys.Int(L"wait", 1), keys.Trimmed(L"src"),
                                                keys.Trimmed(L"dst"), keys.Int(L"type", 1));
    case kTaskFile:
        return std::make_shared<OperateFileTask>(id, sectionName, keys.Int(L"wait", 1), keys.Trimmed(L"src"),
                                                 keys.Trimmed(L"dst"), keys.Int(L"op", 1), keys.Int(L"os", 0));
    case kTaskReg:
        return std::make_shared<ImportRegTask>(id, sectionName, keys.Trimmed(L"src"),
                                               DelimiterOf(keys.Int(L"delimiter", 1)));
    case kTaskRun:
        return std::make_shared<RunExeTask>(id, sectionName, keys.Trimmed(L"exe"), keys.Trimmed(L"param"),
                                            keys.Int(L"show", 1), keys.Int(L"wait_process_exit", 0) != 0);
    case kTaskUrl: return std::make_shared<OpenUrlTask>(id, sectionName, keys.Trimmed(L"exe"), keys.Trimmed(L"param"));
    case kTaskMsg:
        return std::make_shared<ShowMessageTask>(id, sectionName, keys.Trimmed(L"title"), keys.Trimmed(L"txt"),
                                                 keys.Int(L"continue", 0));
    case kTaskShell: return std::make_shared<RunShellTask>(id, sectionName, keys.Trimmed(L"run"), keys.Int(L"show", 0));
    case kTaskIni: return std::make_shared<ModifyIniTask>(id, sectionName, keys.Trimmed(L"src"), ReadIniEdits(keys));
    // The one value taken untrimmed in this switch, apart from the ini edits.
    case kTaskAssReg: return std::make_shared<ImportAssociateGamesRegTask>(id, sectionName, keys.Raw(L"ass_gids"));
    // The braces are needed because src and edits are declared inside a case.
    case kTaskJson: {
        auto [src, edits] = ReadDocumentSection(iniPath, sectionName);
        return std::make_shared<ModifyJsonTask>(id, sectionName, std::move(src), std::move(edits));
    }
    case kTaskXml: {
        auto [src, edits] = ReadDocumentSection(iniPath, sectionName);
        return std::make_shared<ModifyXmlTask>(id, sectionName, std::move(src), std::move(edits));
    }
    case kTaskWait: return std::make_shared<WaitTask>(id, sectionName, keys.Int(L"time", 0));
    // Gets the path of the INI file instead of values read here.
    case kTaskDlg: return std::make_shared<ShowKickoffDlgTask>(id, sectionName, iniPath);
    default: return nullptr;
    }
}

// With sections of ids 1, 2, 2, 3 and the id list 2, 1, the tasks come out as 2, 2, 1. An empty id
// list takes every section in the order of config.sections.
TaskList SelectTasks(const TaskConfig& config)
{
    // Points into config.sections, which is const here and so keeps its elements in place until
    // the tasks are made.
    std::vector<const TaskSection*> selected;
    if (config.idList.empty()) {
        for (const TaskSection& section : config.sections) {
            selected.push_back(&section);
        }
    } else {
        for (const std::int32_t id : config.idList) {
            auto it = std::find_if(config.sections.begin(), config.sections.end(),
                                   [id](const TaskSection& section) { return section.id == id; });
            // An id that no section has costs a warning, and the ids after it are still taken.
            if (it == config.sections.end()) {
                Logger::Instance().Print(Warning, L"Unknown Task Id: %d", id);
                continue;
            }
            // Takes every section with this id by walking on from the first, which finds them all
            // only because ReadTaskConfig sorted them by id. An id listed twice adds its sections
            // twice.
            for (; it != config.sections.end() && it->id == id; ++it) {
                selected.push_back(&*it);
            }
        }
    }

    TaskList tasks;
    for (const TaskSection* section : selected) {
        if (std::shared_ptr<Task> task = MakeTask(section->id, section->type, section->sectionName, config.iniPath)) {
            tasks.push_back(std::move(task));
        }
    }
    return tasks;
}

}  // namespace kickoff
