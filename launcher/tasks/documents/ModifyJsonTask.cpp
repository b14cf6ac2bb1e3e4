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

bool IsJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The offset just past the top-level object or array that a strict parse accepted. The
// parser stops there without looking at the rest, which a rewrite would then drop.
std::size_t EndOfRootValue(const std::string& bytes)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
        const char c = bytes[pos];
        if (inString) {
            if (c == '\\') {
                ++pos;  // the escaped character cannot end the string
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0 && --depth == 0) {
            return pos + 1;
        }
    }
    return bytes.size();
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

bool LoadJson(const std::wstring& path, const std::wstring& taskName, Json::Value& root, std::string& bytes)
{
    Logger& log = Logger::Instance();
    if (!ReadWholeFile(path, bytes)) {
        log.Print(Error, L"%s LoadJson ReadFile %s : %s, Error = %d", taskName.c_str(), L"Fail", path.c_str(),
                  static_cast<int>(GetLastError()));
        return false;
    }
    try {
        Json::Reader reader(Json::Features::strictMode());
        // Only white space may follow the value: anything else would be lost by the rewrite.
        if (!reader.parse(bytes.data(), bytes.data() + bytes.size(), root, false) ||
            !std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(EndOfRootValue(bytes)), bytes.end(), IsJsonSpace)) {
            log.Print(Error, L"%s LoadJson Parse %s : %s", taskName.c_str(), L"Fail", path.c_str());
            return false;
        }
    } catch (const std::exception& error) {
        log.Print(Error, L"%s LoadJson Parse Fail %s : exception = %s", taskName.c_str(), path.c_str(),
                  Utf8ToWide(error.what()).c_str());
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

// What a run of the task writes: the document, its bytes as they are, and the edits applied
// to it in memory.
struct JsonPlan {
    std::wstring path;
    std::string original;
    Json::Value root;
    int changes = 0;
};

// The document resolved and loaded, then every edit made on it in memory, in order.
bool MakePlan(const ModifyJsonTask& task, PlanSteps& steps, JsonPlan& plan)
{
    if (!PlanDocument(steps, task.settings, plan.path) || !LoadJson(plan.path, task.name, plan.root, plan.original)) {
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
    return true;
}

}  // namespace

void ModifyJsonTask::Check(TaskCheck& check) const
{
    ExplainDocumentSection(check, settings);
    JsonPlan plan;
    (void)MakePlan(*this, check, plan);
}

Next ModifyJsonTask::Run()
{
    RunSteps steps(*this);
    JsonPlan plan;
    if (!MakePlan(*this, steps, plan)) {
        return Next::Go;
    }
    const int changes = plan.changes;
    bool written = true;
    if (changes > 0) {
        const std::string text = Json::StyledWriter().write(plan.root);
        written = WriteDocument(name, plan.path, text, plan.original);
    }
    Logger::Instance().Print(Info, L"%s ModifyJson %s, Change=%d Error=%d", name.c_str(),
                             written ? L"Success" : L"Fail", changes, static_cast<int>(GetLastError()));
    return Next::Go;
}

}  // namespace kickoff
