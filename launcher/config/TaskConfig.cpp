/*
 * Reads a game's INI file into a TaskConfig, publishes its main values in the launch context and
 * has SelectTasks build the tasks. Section names carry the type before the first underscore and
 * the id after it, so the sections are sorted out from their names alone; their keys are read
 * later, when the tasks are made. ReadTaskConfig has to run before SelectTasks, which depends on
 * the sections being sorted by id.
 */
#include "TaskConfig.h"

#include "TaskFactory.h"
#include "TextHelpers.h"
#include "core/LaunchContext.h"
#include "core/Logger.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace kickoff {

namespace {

// keyword is the full word; a section may shorten it to any beginning that no earlier entry
// shares.
struct TaskKeyword {
    const wchar_t* keyword;
    std::int32_t type;
};

// Searched in this order; the first keyword that begins with a section's type part wins,
// so "r" is reg and "ru" is run.
constexpr TaskKeyword kTaskKeywords[] = {
    {L"link", kTaskLink}, {L"file", kTaskFile},   {L"reg", kTaskReg},       {L"run", kTaskRun},   {L"url", kTaskUrl},
    {L"msg", kTaskMsg},   {L"shell", kTaskShell}, {L"ini", kTaskIni},       {L"json", kTaskJson}, {L"xml", kTaskXml},
    {L"wait", kTaskWait}, {L"dlg", kTaskDlg},     {L"assreg", kTaskAssReg},
};

constexpr wchar_t kRuntimePrefix[] = L"runtime_";

// A missing key gives an empty list.
IdList ReadIdList(const std::wstring& iniPath, const wchar_t* key)
{
    wchar_t value[kIdListChars] = {};
    GetPrivateProfileStringW(L"main", key, L"", value, kIdListChars, iniPath.c_str());
    return ParseIdList(value);
}

// The names of a double-null-terminated list as returned by the private-profile functions.
std::vector<std::wstring> SplitNullList(const wchar_t* list, DWORD length)
{
    std::vector<std::wstring> items;
    const wchar_t* end = list + length;
    for (const wchar_t* item = list; item < end && *item != L'\0'; item += wcslen(item) + 1) {
        items.emplace_back(item);
    }
    return items;
}

}  // namespace

// The match ignores case and runs from the section to the keyword: "Sh_4" is shell, while
// "links_4" is longer than "link" and matches nothing. 0 means no known type.
std::int32_t TaskTypeOfSection(const std::wstring& sectionName)
{
    const std::wstring typePart = sectionName.substr(0, sectionName.find(L'_'));
    for (const TaskKeyword& entry : kTaskKeywords) {
        if (typePart.size() <= wcslen(entry.keyword) &&
            _wcsnicmp(entry.keyword, typePart.c_str(), typePart.size()) == 0) {
            return entry.type;
        }
    }
    return 0;
}

// "run_12" gives 12. A name without an underscore gives 0, so it sorts ahead of the positive ids.
std::int32_t TaskIdOfSection(const std::wstring& sectionName)
{
    const std::size_t underscore = sectionName.find(L'_');
    return underscore == std::wstring::npos ? 0 : TextToInt(sectionName.substr(underscore + 1));
}

// Pieces with anything but digits and "-" are dropped without a message: "3, x, 1,,3" gives 3, 1,
// 3. Order and repeats are kept, because SelectTasks runs the tasks in just this order.
IdList ParseIdList(const std::wstring& text)
{
    IdList ids;
    for (std::wstring piece : SplitText(text, L',')) {
        TrimSpace(piece);
        const bool usable = !piece.empty() && std::all_of(piece.begin(), piece.end(), [](wchar_t c) {
            return (c >= L'0' && c <= L'9') || c == L'-';
        });
        if (usable) {
            ids.push_back(TextToInt(piece));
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

    // Zero-filled, so the list in it stays terminated for SplitNullList, which measures each name
    // with wcslen.
    std::vector<wchar_t> names(kSectionNamesChars, L'\0');
    const DWORD length = GetPrivateProfileSectionNamesW(names.data(), kSectionNamesChars, config.iniPath.c_str());
    for (const std::wstring& name : SplitNullList(names.data(), length)) {
        if (_wcsicmp(name.c_str(), L"main") == 0) {
            const wchar_t* ini = config.iniPath.c_str();
            config.gid = static_cast<std::int32_t>(GetPrivateProfileIntW(L"main", L"gid", 0, ini));
            config.clickReport = static_cast<std::int32_t>(GetPrivateProfileIntW(L"main", L"ClickReport", 0, ini));
            const IdList idList = ReadIdList(config.iniPath, L"idlist");
            const IdList brightadPos = ReadIdList(config.iniPath, L"addbrightadpos");
            const IdList transmit = ReadIdList(config.iniPath, L"transmit");
            config.idList.insert(config.idList.end(), idList.begin(), idList.end());
            config.brightadPosIds.insert(config.brightadPosIds.end(), brightadPos.begin(), brightadPos.end());
            config.transmitIds.insert(config.transmitIds.end(), transmit.begin(), transmit.end());
            continue;
        }
        // Has to come before the type lookup: "runtime" is longer than "run", matches no keyword
        // and would be logged as an unknown task type.
        if (_wcsnicmp(name.c_str(), kRuntimePrefix, wcslen(kRuntimePrefix)) == 0) {
            continue;  // runtime packages, read by the prerequisite thread
        }
        const std::int32_t type = TaskTypeOfSection(name);
        // One unknown section is logged and left out; the rest of the file is still read.
        if (type == 0) {
            Logger::Instance().Print(Error, L"Unknown Task Type: %s", name.c_str());
            continue;
        }
        config.sections.push_back(TaskSection{TaskIdOfSection(name), type, name});
    }
    // Sorting puts sections with the same id side by side, where SelectTasks collects them as one
    // run. It is stable so that those sections keep the order of the file.
    std::stable_sort(config.sections.begin(), config.sections.end(),
                     [](const TaskSection& a, const TaskSection& b) { return a.id < b.id; });
}

// Keeps the order of the lines and repeated keys, which ReadDocumentSection needs to tell the
// first "src" from later ones. A line without "=" gets an empty value.
KeyValuePairs ReadSectionPairs(const std::wstring& iniPath, const std::wstring& section)
{
    std::vector<wchar_t> buffer(kSectionChars, L'\0');
    const DWORD length = GetPrivateProfileSectionW(section.c_str(), buffer.data(), kSectionChars, iniPath.c_str());
    KeyValuePairs pairs;
    for (const std::wstring& line : SplitNullList(buffer.data(), length)) {
        std::vector<std::wstring> pieces = SplitText(line, L'=');
        std::wstring key = pieces.empty() ? std::wstring() : pieces[0];
        std::wstring value = pieces.size() >= 2 ? pieces[1] : std::wstring();
        TrimSpace(key);
        TrimSpace(value);
        pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

// The id lists are copied only into lists the context already holds; where its pointer is null,
// that list is not published. The count logged is of the tasks built, which can differ from the
// number of sections when an id list selects or repeats some.
TaskList LoadTaskFrom(const std::wstring& iniPath)
{
    TaskConfig config;
    config.iniPath = iniPath;
    ReadTaskConfig(config);

    LaunchContext& context = GetLaunchContext();
    context.gid = config.gid;
    context.clickReport = config.clickReport;
    if (context.brightadPosIds) {
        *context.brightadPosIds = config.brightadPosIds;
    }
    if (context.transmitIds) {
        *context.transmitIds = config.transmitIds;
    }

    TaskList tasks = SelectTasks(config);
    Logger::Instance().Print(Info, L"LoadTask gid=%d, Count=%u", config.gid, static_cast<unsigned>(tasks.size()));
    return tasks;
}

// The path is joined without a separator, so ExeDir() has to end with a backslash.
TaskList LoadTask()
{
    return LoadTaskFrom(ExeDir() + L"gamepatch\\gconfig.ini");
}

}  // namespace kickoff
