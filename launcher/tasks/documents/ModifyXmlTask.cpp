#include "tasks/documents/ModifyXmlTask.h"

#include "base/TextEncoding.h"
#include "base/TextHelpers.h"
#include "base/WholeFile.h"
#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"
#include "paths/PathVariables.h"
#include "tasks/documents/DocumentEdit.h"
#include "tasks/documents/XmlDocument.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace kickoff {

namespace {

// The decimal conversion of an index's text: optional minus sign, then digits up to the first
// other character (none: 0). An index that does not fit an int names no element.
int IndexOf(const std::string& text)
{
    std::size_t pos = 0;
    const bool negative = pos < text.size() && text[pos] == '-';
    if (negative) {
        ++pos;
    }
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            return XmlEditKey::kNoSuchIndex;
        }
    }
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN) {
        return XmlEditKey::kNoSuchIndex;
    }
    return static_cast<int>(value);
}

// name[n] when the piece ends in a bracket pair around digits and '-'; anything else is a
// name as it stands, brackets included.
XmlEditKey::Step ParseStep(const std::string& piece)
{
    const std::size_t open = piece.find('[');
    const std::size_t close = open == std::string::npos ? std::string::npos : piece.find(']', open + 1);
    if (close == std::string::npos || close + 1 != piece.size() || close == open + 1) {
        return {piece, 0};
    }
    const std::string inner = piece.substr(open + 1, close - open - 1);
    const bool numeric =
        std::all_of(inner.begin(), inner.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
    if (!numeric) {
        return {piece, 0};
    }
    return {piece.substr(0, open), IndexOf(inner)};
}

// The entity references the parser turns into characters; any other reference it keeps as
// text, and printing then escapes its '&', so the document would come back changed.
bool IsKnownEntity(const std::string& bytes, std::size_t amp)
{
    const std::size_t semicolon = bytes.find(';', amp + 1);
    if (semicolon == std::string::npos) {
        return false;
    }
    const std::string name = bytes.substr(amp + 1, semicolon - amp - 1);
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") {
        return true;
    }
    if (name.size() >= 2 && name[0] == '#' && name[1] == 'x') {
        return name.size() > 2 && std::all_of(name.begin() + 2, name.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
               });
    }
    return name.size() > 1 && name[0] == '#' &&
           std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why printing the parsed document again would not give back what the file holds, or an
// empty text when it would.
std::wstring UnsupportedContent(const std::string& bytes)
{
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string::npos && bytes.find_first_not_of('\0', nul) != std::string::npos) {
        return L"Content After A NUL Byte";  // the parser stops at the NUL: the rest would be lost
    }
    const std::size_t end = nul == std::string::npos ? bytes.size() : nul;
    struct Skip {
        const char* open;
        const char* close;
    };
    // Text in these is kept as written, '&' included.
    constexpr Skip kVerbatim[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (std::size_t pos = 0; pos < end; ++pos) {
        if (bytes[pos] == '<') {
            bool skipped = false;
            for (const Skip& skip : kVerbatim) {
                if (bytes.compare(pos, std::strlen(skip.open), skip.open) == 0) {
                    const std::size_t close = bytes.find(skip.close, pos + std::strlen(skip.open));
                    pos = close == std::string::npos ? end : close + std::strlen(skip.close) - 1;
                    skipped = true;
                    break;
                }
            }
            if (!skipped && bytes.compare(pos, 2, "<!") == 0) {
                // A declaration such as DOCTYPE: the parser keeps it up to its first '>', so an
                // internal subset in brackets would be cut and its tail turned into text.
                const std::size_t close = bytes.find('>', pos);
                const std::size_t bracket = bytes.find('[', pos);
                if (bracket != std::string::npos && (close == std::string::npos || bracket < close)) {
                    return L"DOCTYPE With An Internal Subset";
                }
                pos = close == std::string::npos ? end : close;
            }
            continue;
        }
        if (bytes[pos] == '&' && !IsKnownEntity(bytes, pos)) {
            const std::size_t stop = std::min({bytes.find(';', pos), bytes.find_first_of(" \t\r\n<\"'", pos + 1),
                                               pos + 32, end});
            return L"Unknown Entity " + Utf8ToWide(bytes.substr(pos, std::min(stop + 1, end) - pos));
        }
    }
    return {};
}

}  // namespace

XmlEditKey ParseXmlEditKey(const std::string& key)
{
    XmlEditKey parsed;
    const std::size_t at = key.rfind('@');
    const std::string elementPath = at == std::string::npos ? key : key.substr(0, at);
    parsed.attribute = at == std::string::npos ? std::string() : key.substr(at + 1);
    for (const std::string& piece : SplitText(elementPath, '/')) {
        parsed.steps.push_back(ParseStep(piece));
    }
    return parsed;
}

bool LoadXml(const std::wstring& path, const std::wstring& taskName, tinyxml2::XMLDocument& document,
             std::string& bytes)
{
    if (!ReadWholeFile(path, bytes)) {
        Logger::Instance().Print(Error, L"%s LoadXml ReadFile %s : %s, Error = %d", taskName.c_str(), L"Fail",
                                 path.c_str(), static_cast<int>(GetLastError()));
        return false;
    }
    const std::wstring unsupported = UnsupportedContent(bytes);
    if (!unsupported.empty()) {
        Logger::Instance().Print(Error, L"%s LoadXml Refused : %s, %s", taskName.c_str(), path.c_str(),
                                 unsupported.c_str());
        return false;
    }
    document.Parse(bytes.data(), bytes.size());
    if (document.ErrorID() != tinyxml2::XML_SUCCESS) {
        Logger::Instance().Print(Error, L"%s LoadXml Parse %s : %s, Result=%d", taskName.c_str(), L"Fail", path.c_str(),
                                 static_cast<int>(document.ErrorID()));
        return false;
    }
    return true;
}

namespace {

// The element an edit key's steps lead to, or null (logged) when a step finds none.
tinyxml2::XMLElement* FindElement(tinyxml2::XMLDocument& document, const XmlEditKey& key)
{
    tinyxml2::XMLNode* node = &document;
    tinyxml2::XMLElement* element = nullptr;
    for (const XmlEditKey::Step& step : key.steps) {
        element = node->FirstChildElement(step.name.c_str());
        if (element == nullptr) {
            Logger::Instance().Print(Error, L"XML No Find FirstChildElement: %s", Utf8ToWide(step.name).c_str());
            return nullptr;
        }
        for (int i = 0; i < step.index; ++i) {
            element = element->NextSiblingElement(step.name.c_str());
            if (element == nullptr) {
                Logger::Instance().Print(Error, L"XML No Find NextSiblingElement: %s", Utf8ToWide(step.name).c_str());
                return nullptr;
            }
        }
        node = element;
    }
    return element;
}

}  // namespace

XmlEditResult ApplyXmlEdit(tinyxml2::XMLDocument& document, const std::wstring& key, const std::wstring& value,
                           std::string* written)
{
    const XmlEditKey parsed = ParseXmlEditKey(WideToUtf8(key));
    if (parsed.steps.empty()) {
        return XmlEditResult::NoElementPath;  // nothing to edit
    }
    if (!parsed.attribute.empty() &&
        (!tinyxml2::XMLUtil::IsNameStartChar(static_cast<unsigned char>(parsed.attribute[0])) ||
         !std::all_of(parsed.attribute.begin(), parsed.attribute.end(),
                      [](char c) { return tinyxml2::XMLUtil::IsNameChar(static_cast<unsigned char>(c)); }))) {
        // No parser would read the document again with such an attribute in it.
        Logger::Instance().Print(Error, L"XML Invalid Attribute Name: %s", key.c_str());
        return XmlEditResult::Failed;
    }
    tinyxml2::XMLElement* element = FindElement(document, parsed);
    if (element == nullptr) {
        return XmlEditResult::Failed;
    }
    const std::string text = WideToUtf8(ExpandValue(value));
    if (parsed.attribute.empty()) {
        element->SetText(text.c_str());
    } else {
        element->SetAttribute(parsed.attribute.c_str(), text.c_str());
    }
    if (written != nullptr) {
        *written = text;
    }
    return XmlEditResult::Edited;
}

std::shared_ptr<Task> ModifyXmlTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<ModifyXmlTask>(id, keys.section(), ReadDocumentSection(keys), inputs.game);
}

namespace {

// What a run of the task writes: the document, its bytes as they are, and the edits applied
// to it in memory.
struct XmlPlan {
    std::wstring path;
    std::string original;
    tinyxml2::XMLDocument document;
    int changes = 0;
};

// The document resolved and loaded, then every edit made on it in memory, in order. A key
// that names no element edits nothing, which the checker says.
bool MakePlan(const ModifyXmlTask& task, PlanSteps& steps, XmlPlan& plan)
{
    if (!PlanDocument(steps, task.settings, plan.path) ||
        !LoadXml(plan.path, task.name, plan.document, plan.original)) {
        return false;
    }
    for (const auto& [key, value] : task.settings.edits) {
        steps.OnKey(key);
        std::string written;
        switch (ApplyXmlEdit(plan.document, key, value, steps.Explains() ? &written : nullptr)) {
        case XmlEditResult::Edited:
            ++plan.changes;
            if (steps.Explains()) {
                steps.Note(L"= " + Utf8ToWide(written));
            }
            break;
        case XmlEditResult::NoElementPath:
            steps.Warn(L"The key names no element: the line edits nothing");
            break;
        case XmlEditResult::Failed:
            break;
        }
    }
    return true;
}

}  // namespace

void ModifyXmlTask::Check(TaskCheck& check) const
{
    ExplainDocumentSection(check, settings);
    XmlPlan plan;
    (void)MakePlan(*this, check, plan);
}

Next ModifyXmlTask::Run()
{
    RunSteps steps(*this);
    XmlPlan plan;
    if (!MakePlan(*this, steps, plan)) {
        return Next::Go;
    }
    const int changes = plan.changes;
    bool written = true;
    if (changes > 0) {
        tinyxml2::XMLPrinter printer;
        plan.document.Accept(&printer);
        // CStrSize counts the terminating zero, which is not written.
        const std::string text(printer.CStr(), static_cast<std::size_t>(std::max(printer.CStrSize() - 1, 0)));
        written = WriteDocument(name, plan.path, text, plan.original);
    }
    Logger::Instance().Print(Info, L"%s ModifyXml %s, Change=%d Error=%d", name.c_str(), written ? L"Success" : L"Fail",
                             changes, static_cast<int>(GetLastError()));
    return Next::Go;
}

}  // namespace kickoff
