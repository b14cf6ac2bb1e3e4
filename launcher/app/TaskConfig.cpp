/*
 * Turns the configuration file into a TaskConfig and, from that, into the launch's task list.
 * LoadTask resets the config, sets its path and has ReadTaskConfig go through the section names:
 * [main] gives the gid and the id lists, runtime_ sections are set aside, and sections of a known
 * type become entries sorted by id. SelectSections in the factory relies on that order.
 */
#include "app/TaskConfig.h"

#include "base/TextHelpers.h"
#include "tasks/model/SectionReader.h"
#include "app/TaskFactory.h"
#include "base/Logger.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace kickoff {

namespace {

constexpr wchar_t kRuntimePrefix[] = L"runtime_";

IdList ReadIdList(const SectionReader& main, const wchar_t* key, std::wstring& text)
{
    text = main.Raw(key, kIdListChars);
    return ParseIdList(text);
}

}  // namespace

std::int32_t TaskIdOfSection(const std::wstring& sectionName)
{
    // Only the first underscore splits the name: run_12 gives 12, while run_1_2 hands "1_2" to
    // TextToInt.
    const std::size_t underscore = sectionName.find(L'_');
    return underscore == std::wstring::npos ? 0 : TextToInt(sectionName.substr(underscore + 1));
}

bool IsIdPiece(const std::wstring& piece)
{
    // all_of is true for an empty range, so an empty piece has to be ruled out separately. The "-"
    // may stand anywhere: "-5" and "1-2" both pass.
    return !piece.empty() &&
           std::all_of(piece.begin(), piece.end(), [](wchar_t c) { return (c >= L'0' && c <= L'9') || c == L'-'; });
}

IdList ParseIdList(const std::wstring& text, std::vector<std::wstring>* dropped)
{
    IdList ids;
    // A copy, which TrimSpace may edit in place. From "3, x,3" the ids are 3 and 3, and "x" goes
    // to `dropped`: repeats are kept.
    for (std::wstring piece : SplitText(text, L',')) {
        TrimSpace(piece);
        if (IsIdPiece(piece)) {
            ids.push_back(TextToInt(piece));
        } else if (dropped != nullptr) {
            dropped->push_back(piece);
        }
    }
    return ids;
}

void ReadTaskConfig(TaskConfig& config)
{
    config.gid = 0;
    config.idList.clear();
    config.sections.clear();
    config.brightadPosIds.clear();
    config.transmitIds.clear();
    config.unknownSections.clear();
    config.runtimeSections.clear();
    config.mainReads.clear();

    std::vector<wchar_t> names(kSectionNamesChars, L'\0');
    const DWORD length = GetPrivateProfileSectionNamesW(names.data(), kSectionNamesChars, config.iniPath.c_str());
    const ProfileList sectionNames = SplitProfileList(names.data(), length, kSectionNamesChars);
    config.sectionNamesCut = sectionNames.cut;
    if (sectionNames.cut) {
        Logger::Instance().Print(Warning, L"Section Names Over %u Characters, Later Sections Left Out",
                                 static_cast<unsigned>(kSectionNamesChars));
    }
    for (const std::wstring& name : sectionNames.items) {
        // [main] and the runtime_ names must be taken out before the type lookup: neither matches
        // a keyword, so they would end up among the unknown sections with an Error line.
        if (_wcsicmp(name.c_str(), L"main") == 0) {
            const SectionReader main(config.iniPath, L"main", &config.mainReads);
            config.gid = main.Int(L"gid", 0);
            config.clickReport = main.Int(L"ClickReport", 0);
            const IdList idList = ReadIdList(main, L"idlist", config.idListText);
            const IdList brightadPos = ReadIdList(main, L"addbrightadpos", config.brightadPosText);
            const IdList transmit = ReadIdList(main, L"transmit", config.transmitListText);
            config.idList.insert(config.idList.end(), idList.begin(), idList.end());
            config.brightadPosIds.insert(config.brightadPosIds.end(), brightadPos.begin(), brightadPos.end());
            config.transmitIds.insert(config.transmitIds.end(), transmit.begin(), transmit.end());
            continue;
        }
        if (_wcsnicmp(name.c_str(), kRuntimePrefix, wcslen(kRuntimePrefix)) == 0) {
            config.runtimeSections.push_back(name);
            continue;  // runtime packages, read by the prerequisite thread
        }
        const std::int32_t type = TaskTypeOfSection(name);
        if (type == 0) {
            Logger::Instance().Print(Error, L"Unknown Task Type: %s", name.c_str());
            config.unknownSections.push_back(name);
            continue;
        }
        config.sections.push_back(TaskSection{TaskIdOfSection(name), type, name});
    }
    // Stable, so sections that share an id stay in file order; equal ids also end up side by side,
    // which SelectSections needs to collect them.
    std::stable_sort(config.sections.begin(), config.sections.end(),
                     [](const TaskSection& a, const TaskSection& b) { return a.id < b.id; });
}

TaskInputs TaskInputsOf(const TaskConfig& config, const GameFolder& game, const LaunchContext& launch)
{
    return TaskInputs{game, launch, config.brightadPosIds, config.transmitIds};
}

TaskList LoadTask(const std::wstring& iniPath, const GameFolder& game, const LaunchContext& launch,
                  TaskConfig& config)
{
    // The reset comes first because it also empties iniPath, which ReadTaskConfig reads from and
    // does not set itself.
    config = TaskConfig();
    config.iniPath = iniPath;
    ReadTaskConfig(config);

    TaskList tasks = SelectTasks(config, TaskInputsOf(config, game, launch));
    Logger::Instance().Print(Info, L"LoadTask gid=%d, Count=%u", config.gid, static_cast<unsigned>(tasks.size()));
    return tasks;
}

}  // namespace kickoff
