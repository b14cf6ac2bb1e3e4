#include "tasks/documents/ModifyIniTask.h"

#include "base/TextEncoding.h"
#include "base/WholeFile.h"
#include "base/TextHelpers.h"
#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"
#include "base/ScopeExit.h"
#include "paths/PathVariables.h"
#include "tasks/documents/DocumentEdit.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <utility>

namespace kickoff {

namespace {

// Number range of the skv keys.
constexpr int kFirstIniEdit = 1;
constexpr int kLastIniEdit = 199;

// Section and key names compare without regard to case, as the private-profile functions do.
struct NoCaseLess {
    bool operator()(const std::pair<std::wstring, std::wstring>& a,
                    const std::pair<std::wstring, std::wstring>& b) const
    {
        const int sections = _wcsicmp(a.first.c_str(), b.first.c_str());
        return sections != 0 ? sections < 0 : _wcsicmp(a.second.c_str(), b.second.c_str()) < 0;
    }
};
// (section, key) -> value, white space trimmed at both ends of each.
using IniEntries = std::map<std::pair<std::wstring, std::wstring>, std::wstring, NoCaseLess>;

bool IsIniSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

std::wstring TrimIni(const std::wstring& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsIniSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsIniSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// The text of an INI file in the encodings the private-profile functions read: UTF-16LE,
// UTF-16BE or UTF-8 after their byte-order marks, otherwise the ANSI code page.
std::wstring DecodeIni(const std::string& bytes, bool& ansi)
{
    ansi = false;
    if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
        // An odd last byte is not part of any character.
        std::string units = bytes.substr(2, (bytes.size() - 2) / 2 * 2);
        if (bytes[0] == '\xFE') {
            for (std::size_t pos = 0; pos < units.size(); pos += 2) {
                std::swap(units[pos], units[pos + 1]);
            }
        }
        return WideFromUtf16Le(units);
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        return Utf8ToWide(bytes.substr(3));
    }
    ansi = true;
    return AnsiToWide(bytes);
}

// Every key of the file with its value, the first of each name as the private-profile
// functions find it. Lines without "=" and comment lines hold no key.
IniEntries ParseIniEntries(const std::wstring& text)
{
    IniEntries entries;
    std::wstring section;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        const std::wstring line = TrimIni(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == L';') {
            continue;
        }
        if (line[0] == L'[') {
            const std::size_t close = line.find(L']');
            section = TrimIni(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
            continue;
        }
        const std::size_t equals = line.find(L'=');
        if (equals != std::wstring::npos) {
            entries.emplace(std::make_pair(section, TrimIni(line.substr(0, equals))), TrimIni(line.substr(equals + 1)));
        }
    }
    return entries;
}

// The value as the file holds it after a write of `value`: an ANSI file holds only what its
// code page can hold.
std::wstring AsStored(const std::wstring& value, bool ansi)
{
    return TrimIni(ansi ? AnsiToWide(WideToAnsi(value)) : value);
}

// After the writes, the file must hold every key it held before, each with its old value or
// the value an edit wrote, and every edited key: a write on a full disk can cut the file and
// still report success. Returns false with the first key that is missing or wrong.
bool HoldsEveryKey(const std::wstring& path, const std::string& original, const IniEntries& written,
                   std::wstring& wrongKey)
{
    bool ansi = false;
    IniEntries expected = ParseIniEntries(DecodeIni(original, ansi));
    for (const auto& [name, value] : written) {
        expected[name] = AsStored(value, ansi);
    }
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        wrongKey = L"*";
        return false;
    }
    bool ansiNow = false;
    const IniEntries actual = ParseIniEntries(DecodeIni(bytes, ansiNow));
    for (const auto& [name, value] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end() || found->second != value) {
            wrongKey = name.first + L"$" + name.second;
            return false;
        }
    }
    return true;
}

struct IniEdit {
    std::wstring section;
    std::wstring key;
    std::wstring value;  // not expanded
};

// An entry "section$key=value": the first '$' ends the section, the first '=' after it the
// key. False (logged) for an entry of another form.
bool ParseIniEdit(const std::wstring& taskName, const std::wstring& entry, IniEdit& edit)
{
    const std::size_t dollar = entry.find(L'$');
    const std::size_t equals = dollar == std::wstring::npos ? std::wstring::npos : entry.find(L'=', dollar + 1);
    if (dollar == std::wstring::npos || dollar == 0 || equals == std::wstring::npos) {
        Logger::Instance().Print(Error, L"%s Unknown Key: %s", taskName.c_str(), entry.c_str());
        return false;
    }
    edit.section = entry.substr(0, dollar);
    edit.key = entry.substr(dollar + 1, equals - dollar - 1);
    edit.value = entry.substr(equals + 1);
    return true;
}

using EditStep = std::function<void(const std::wstring& entry, const IniEdit& edit, const std::wstring& value)>;

// The edits of a task's plan, after its file: each skv entry in number order parsed (one of
// another form is logged and passed over) and its value expanded; `apply` takes each at its
// turn, so that what a write logs stands between the lines of the entries around it.
void PlanEdits(const ModifyIniTask& task, PlanSteps& steps, const EditStep& apply)
{
    const ModifyIniTask::Settings& settings = task.settings;
    for (std::size_t i = 0; i < settings.edits.size(); ++i) {
        // Settings made in code may leave the numbers out: their edits count from 1.
        const std::size_t number = i < settings.editNumbers.size() ? settings.editNumbers[i] : i + 1;
        steps.OnKey(FormatText(L"skv%u", static_cast<unsigned>(number)));
        IniEdit edit;
        if (ParseIniEdit(task.name, settings.edits[i], edit)) {
            apply(settings.edits[i], edit, ExpandValue(edit.value));
        }
    }
}

}  // namespace

std::shared_ptr<Task> ModifyIniTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    Settings settings{keys.Trimmed(L"src"), {}, {}};
    // Of the 199 keys a section sets a few: the reader lists the section's keys once and
    // answers the others without asking the file (tasks/model/SectionReader.h).
    for (int number = kFirstIniEdit; number <= kLastIniEdit; ++number) {
        wchar_t key[16] = {};
        std::swprintf(key, 16, L"skv%d", number);
        std::wstring value = keys.Raw(key);
        if (!value.empty()) {
            settings.edits.push_back(std::move(value));
            settings.editNumbers.push_back(number);
        }
    }
    return std::make_shared<ModifyIniTask>(id, keys.section(), std::move(settings), inputs.game);
}

void ModifyIniTask::Check(TaskCheck& check) const
{
    if (settings.edits.empty()) {
        check.Warn(L"No skv1 to skv199 key: the task edits nothing");
    }
    std::wstring path;
    if (!check.ExistingPath(L"src", settings.src, path)) {
        return;  // the launcher reads no entry of a file that is not there
    }
    PlanEdits(*this, check, [&check](const std::wstring&, const IniEdit& edit, const std::wstring& value) {
        check.Note(FormatText(L"[%s] %s = %s", edit.section.c_str(), edit.key.c_str(), value.c_str()));
    });
}

bool ModifyIniTask::PreviewDocument(PlanSteps& steps, DocumentPreview& preview) const
{
    // The profile functions edit files, not text: the run's own edits are made on a copy in
    // the temporary folder, which is read back and removed.
    if (!steps.ExistingPath(L"src", settings.src, preview.path) || !ReadWholeFile(preview.path, preview.before)) {
        return false;
    }
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t copy[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"ini", 0, copy) == 0) {
        return false;
    }
    const auto remove = ScopeExit([&copy] { DeleteFileW(copy); });
    if (preview.before.size() > static_cast<std::size_t>(INT32_MAX) ||
        !WriteWholeFile(copy, preview.before.data(), static_cast<std::int32_t>(preview.before.size()))) {
        return false;
    }
    const bool edited = EditFile(steps, copy, preview.path);
    return ReadWholeFile(copy, preview.after) && edited;
}

Next ModifyIniTask::Run()
{
    RunSteps steps(*this);
    std::wstring path;
    if (steps.ExistingPath(L"src", settings.src, path)) {
        (void)EditFile(steps, path, path);
    }
    return Next::Go;
}

bool ModifyIniTask::EditFile(PlanSteps& steps, const std::wstring& path, const std::wstring& shown) const
{
    Logger& log = Logger::Instance();
    // The file's bytes as they were, to put back when the writes did not leave it whole.
    std::string original;
    const bool haveOriginal = ReadWholeFile(path, original);
    IniEntries written;
    bool allWritten = true;
    PlanEdits(*this, steps, [&](const std::wstring& entry, const IniEdit& edit, const std::wstring& value) {
        // Key and value are never null: an edit never deletes a key or a section.
        if (!WritePrivateProfileStringW(edit.section.c_str(), edit.key.c_str(), value.c_str(), path.c_str())) {
            allWritten = false;
            log.Print(Error, L"%s ModifyIni %s:%s, Error=%u", name.c_str(), L"Fail", entry.c_str(), GetLastError());
        } else if (!edit.key.empty()) {
            written[{edit.section, edit.key}] = value;
        }
    });
    std::wstring wrongKey;
    if (haveOriginal && !written.empty() && !HoldsEveryKey(path, original, written, wrongKey)) {
        allWritten = false;
        log.Print(Error, L"%s ModifyIni Check Fail : %s, Key %s", name.c_str(), shown.c_str(), wrongKey.c_str());
        (void)RestoreDocument(name, path, original);
    }
    if (!settings.edits.empty()) {
        log.Print(Info, L"%s ModifyIni %s", name.c_str(), allWritten ? L"Success" : L"Fail");
    }
    return allWritten;
}

}  // namespace kickoff
