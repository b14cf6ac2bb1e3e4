#include "tasks/documents/ModifyIniTask.h"

#include "tasks/documents/DocumentEdit.h"
#include "config/SectionReader.h"
#include "core/Logger.h"

#include <windows.h>

#include <cwchar>

namespace kickoff {

namespace {

// Number range of the skv keys.
constexpr int kFirstIniEdit = 1;
constexpr int kLastIniEdit = 199;

}  // namespace

std::shared_ptr<Task> ModifyIniTask::Make(std::int32_t id, const SectionReader& keys)
{
    Settings settings{keys.Trimmed(L"src"), {}};
    for (int number = kFirstIniEdit; number <= kLastIniEdit; ++number) {
        wchar_t key[16] = {};
        std::swprintf(key, 16, L"skv%d", number);
        std::wstring value = keys.Raw(key);
        if (!value.empty()) {
            settings.edits.push_back(std::move(value));
        }
    }
    return std::make_shared<ModifyIniTask>(id, keys.section(), std::move(settings));
}

int ModifyIniTask::Run(std::int32_t* /*continueRun*/)
{
    std::wstring path;
    if (!ResolveDocument(name, settings.src, path)) {
        return 0;
    }
    Logger& log = Logger::Instance();
    bool allWritten = true;
    for (const std::wstring& entry : settings.edits) {
        // section$key=value: the first '$' ends the section, the first '=' after it the key.
        const std::size_t dollar = entry.find(L'$');
        const std::size_t equals = dollar == std::wstring::npos ? std::wstring::npos : entry.find(L'=', dollar + 1);
        if (dollar == std::wstring::npos || dollar == 0 || equals == std::wstring::npos) {
            log.Print(Error, L"%s Unknown Key: %s", name.c_str(), entry.c_str());
            continue;
        }
        const std::wstring section = entry.substr(0, dollar);
        const std::wstring key = entry.substr(dollar + 1, equals - dollar - 1);
        const std::wstring value = ExpandValue(entry.substr(equals + 1));
        // Key and value are never null: an edit never deletes a key or a section.
        if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path.c_str())) {
            allWritten = false;
            log.Print(Error, L"%s ModifyIni %s:%s, Error=%u", name.c_str(), L"Fail", entry.c_str(), GetLastError());
        }
    }
    if (!settings.edits.empty()) {
        log.Print(Info, L"%s ModifyIni %s", name.c_str(), allWritten ? L"Success" : L"Fail");
    }
    return 0;
}

}  // namespace kickoff
