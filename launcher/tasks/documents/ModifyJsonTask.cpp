#include "tasks/documents/ModifyJsonTask.h"

#include "tasks/documents/JsonDocument.h"

#include "tasks/documents/DocumentEdit.h"
#include "base/TextEncoding.h"
#include "base/WholeFile.h"
#include "config/SectionReader.h"
#include "core/Logger.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cwctype>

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
        if (!reader.parse(bytes.data(), bytes.data() + bytes.size(), root, false)) {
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

std::shared_ptr<Task> ModifyJsonTask::Make(std::int32_t id, const SectionReader& keys)
{
    DocumentSection section = ReadDocumentSection(keys);
    return std::make_shared<ModifyJsonTask>(id, keys.section(), Settings{std::move(section.src), std::move(section.edits)});
}

int ModifyJsonTask::Run(std::int32_t* /*continueRun*/)
{
    std::wstring path;
    if (!ResolveDocument(name, settings.src, path)) {
        return 0;
    }
    Json::Value root;
    std::string original;
    if (!LoadJson(path, name, root, original)) {
        return 0;
    }

    int changes = 0;
    for (const auto& [key, value] : settings.edits) {
        const Json::Path jsonPath(WideToUtf8(key));
        // Only values that exist are edited: no member or element is ever created.
        const Json::Value& current = jsonPath.resolve(root);
        if (&current == &Json::Value::nullSingleton() || current.isNull()) {
            Logger::Instance().Print(Error, L"Json resolve path Fail: %s", key.c_str());
            continue;
        }
        jsonPath.make(root) = JsonValueFromText(ExpandValue(value));
        ++changes;
    }

    bool written = true;
    if (changes > 0) {
        const std::string text = Json::StyledWriter().write(root);
        written = WriteDocument(name, path, text, original);
    }
    Logger::Instance().Print(Info, L"%s ModifyJson %s, Change=%d Error=%d", name.c_str(),
                             written ? L"Success" : L"Fail", changes, static_cast<int>(GetLastError()));
    return 0;
}

}  // namespace kickoff
