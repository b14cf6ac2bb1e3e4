#include "tasks/documents/ModifyJsonTask.h"

#include "base/TextEncoding.h"
#include "base/WholeFile.h"
#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"
#include "paths/PathVariables.h"
#include "tasks/documents/DocumentEdit.h"
#include "tasks/documents/JsonDocument.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <limits>

// The classic jsoncpp interface (Reader, StyledWriter) is marked deprecated upstream; it is the
// one whose strict parsing and output layout the game files are edited with.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace kickoff {

namespace {

bool IsIntegerText(const std::wstring& text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return (c >= L'0' && c <= L'9') || c == L'-'; });
}

// Optional minus sign, then digits up to the first other character; clamped to 32 bits.
Json::Int ToInt32(const std::wstring& text)
{
    std::size_t pos = 0;
    const bool negative = pos < text.size() && text[pos] == L'-';
    if (negative) {
        ++pos;
    }
    long long value = 0;
    for (; pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos) {
        value = value * 10 + (text[pos] - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            break;  // already past either limit
        }
    }
    value = negative ? -value : value;
    return static_cast<Json::Int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A path the edit may use: every index fits the parser's 32-bit index (a longer one would
// wrap to another element), and no '%' stands where the path syntax reads an argument
// placeholder (a member name's start, or right after '['): the task supplies no arguments.
bool IsUsablePath(const std::string& path)
{
    bool stepStart = true;
    for (std::size_t pos = 0; pos < path.size(); ++pos) {
        const char c = path[pos];
        if (c == '%' && stepStart) {
            return false;
        }
        if (c == '[') {
            unsigned long long index = 0;
            for (std::size_t digit = pos + 1; digit < path.size() && path[digit] >= '0' && path[digit] <= '9'; ++digit) {
                index = index * 10 + static_cast<unsigned>(path[digit] - '0');
                if (index > std::numeric_limits<Json::ArrayIndex>::max()) {
                    return false;
                }
            }
        }
        stepStart = c == '.' || c == '[';
    }
    return true;
}

// A document the rewrite would change beyond the edits: nothing is written.
void LogRefused(const std::wstring& taskName, const std::wstring& path, const std::wstring& reason)
{
    Logger::Instance().Print(Error, L"%s LoadJson Refused : %s, %s", taskName.c_str(), path.c_str(), reason.c_str());
}

}  // namespace

Json::Value JsonValueFromText(const std::wstring& text)
{
    if (_wcsicmp(text.c_str(), L"true") == 0) {
        return Json::Value(true);
    }
    if (_wcsicmp(text.c_str(), L"false") == 0) {
        return Json::Value(false);
    }
    if (IsIntegerText(text)) {
        return Json::Value(ToInt32(text));
    }
    const std::size_t first = text.find_first_not_of(L'"');
    const std::size_t last = text.find_last_not_of(L'"');
    const std::wstring unquoted = first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1);
    return Json::Value(WideToUtf8(unquoted));
}

bool LoadJson(const std::wstring& path, const std::wstring& taskName, Json::Value& root, std::string& bytes,
              std::wstring* notJson)
{
    Logger& log = Logger::Instance();
    if (!ReadWholeFile(path, bytes)) {
        log.Print(Error, L"%s LoadJson ReadFile %s : %s, Error = %d", taskName.c_str(), L"Fail", path.c_str(),
                  static_cast<int>(GetLastError()));
        return false;
    }
    JsonTextCheck check;
    try {
        if (ReadPlainJson(bytes, root)) {
            return true;
        }
        Json::Reader reader(Json::Features::strictMode());
        // The parser takes more than the grammar allows and stops after the value: the walk
        // over the text is what says it is JSON and that the parse holds all of it.
        const bool parsed = reader.parse(bytes.data(), bytes.data() + bytes.size(), root, false);
        if (!TextHoldsValue(bytes, parsed ? root : Json::Value(), true, check) && (!parsed || !check.grammar)) {
            if (notJson != nullptr && !check.grammar) {
                *notJson = check.reason;
            }
            log.Print(Error, L"%s LoadJson Parse %s : %s", taskName.c_str(), L"Fail", path.c_str());
            return false;
        }
    } catch (const std::exception& error) {
        log.Print(Error, L"%s LoadJson Parse Fail %s : exception = %s", taskName.c_str(), path.c_str(),
                  Utf8ToWide(error.what()).c_str());
        return false;
    }
    if (!check.reason.empty()) {
        LogRefused(taskName, path, check.reason);
        return false;
    }
    return true;
}

const Json::Value* ApplyJsonEdit(Json::Value& root, const std::wstring& key, const std::wstring& value)
{
    const std::string pathText = WideToUtf8(key);
    if (!IsUsablePath(pathText)) {
        Logger::Instance().Print(Error, L"Json resolve path Fail: %s", key.c_str());
        return nullptr;
    }
    const Json::Path jsonPath(pathText);
    // Only values that exist are edited: no member or element is ever created.
    const Json::Value& current = jsonPath.resolve(root);
    if (&current == &Json::Value::nullSingleton() || current.isNull()) {
        Logger::Instance().Print(Error, L"Json resolve path Fail: %s", key.c_str());
        return nullptr;
    }
    Json::Value& edited = jsonPath.make(root);
    edited = JsonValueFromText(ExpandValue(value));
    return &edited;
}

std::shared_ptr<Task> ModifyJsonTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<ModifyJsonTask>(id, keys.section(), ReadDocumentSection(keys), inputs.game);
}

namespace {

// What a run of the task writes: the document, its bytes as they are, the edits applied to
// it in memory, and the text that then replaces the file.
struct JsonPlan {
    std::wstring path;
    std::string original;
    Json::Value root;
    int changes = 0;
    std::string text;
};

// The document resolved and loaded, then every edit made on it in memory, in order, and the
// edited document printed. A print that does not read back as the edited document (a
// member name holding a NUL, a string that is not UTF-8) is refused: it would change what
// no edit asked for.
bool MakePlan(const ModifyJsonTask& task, PlanSteps& steps, JsonPlan& plan)
{
    std::wstring notJson;
    if (!PlanDocument(steps, task.settings, plan.path) ||
        !LoadJson(plan.path, task.name, plan.root, plan.original, &notJson)) {
        if (!notJson.empty()) {
            steps.Note(L"Not JSON: " + notJson);
        }
        return false;
    }
    for (const auto& [key, value] : task.settings.edits) {
        steps.OnKey(key);
        const Json::Value* edited = ApplyJsonEdit(plan.root, key, value);
        if (edited == nullptr) {
            continue;
        }
        ++plan.changes;
        if (steps.Explains()) {
            Json::FastWriter writer;
            writer.omitEndingLineFeed();
            steps.Note(L"= " + Utf8ToWide(writer.write(*edited)));
        }
    }
    if (plan.changes == 0) {
        return true;
    }
    plan.text = Json::StyledWriter().write(plan.root);
    JsonTextCheck check;
    if (!TextHoldsValue(plan.text, plan.root, false, check)) {
        LogRefused(task.name, plan.path, check.reason);
        return false;
    }
    return true;
}

}  // namespace

void ModifyJsonTask::Check(TaskCheck& check) const
{
    ExplainDocumentSection(check, settings);
    JsonPlan plan;
    (void)MakePlan(*this, check, plan);
}

bool ModifyJsonTask::PreviewDocument(PlanSteps& steps, DocumentPreview& preview) const
{
    JsonPlan plan;
    const bool planned = MakePlan(*this, steps, plan);
    preview.path = plan.path;
    if (!planned) {
        return false;
    }
    preview.before = plan.original;
    preview.after = plan.changes > 0 ? plan.text : plan.original;
    return true;
}

Next ModifyJsonTask::Run()
{
    RunSteps steps(*this);
    JsonPlan plan;
    if (!MakePlan(*this, steps, plan)) {
        return Next::Go;
    }
    FinishDocumentEdit(name, L"ModifyJson", plan.path, plan.changes, plan.text, plan.original);
    return Next::Go;
}

}  // namespace kickoff
