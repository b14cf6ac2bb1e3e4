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

// Whether XML can hold the text at all: no control character but tab, line feed and carriage
// return, no surrogate without its other half, no U+FFFE or U+FFFF.
bool IsXmlText(const std::wstring& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        if ((c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE ||
            c == 0xFFFF) {
            return false;
        }
    }
    return true;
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

bool LoadXml(const std::wstring& path, const std::wstring& taskName, XmlDocument& document)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        Logger::Instance().Print(Error, L"%s LoadXml ReadFile %s : %s, Error = %d", taskName.c_str(), L"Fail",
                                 path.c_str(), static_cast<int>(GetLastError()));
        return false;
    }
    std::wstring refusal;
    if (!document.Parse(std::move(bytes), refusal)) {
        Logger::Instance().Print(Error, L"%s LoadXml Refused : %s, %s", taskName.c_str(), path.c_str(),
                                 refusal.c_str());
        return false;
    }
    return true;
}

namespace {

// The element an edit key's steps lead to, or kNone (logged) when a step finds none.
std::uint32_t FindElement(const XmlDocument& document, const XmlEditKey& key)
{
    std::uint32_t element = XmlDocument::kNone;
    for (const XmlEditKey::Step& step : key.steps) {
        const auto index = static_cast<std::uint32_t>(std::max(step.index, 0));
        const std::uint32_t first =
            element == XmlDocument::kNone ? document.Root(step.name) : document.Child(element, step.name, 0);
        if (first == XmlDocument::kNone) {
            Logger::Instance().Print(Error, L"XML No Find FirstChildElement: %s", Utf8ToWide(step.name).c_str());
            return XmlDocument::kNone;
        }
        // The root has no siblings.
        element = index == 0 ? first
                  : element == XmlDocument::kNone ? XmlDocument::kNone
                                                  : document.Child(element, step.name, index);
        if (element == XmlDocument::kNone) {
            Logger::Instance().Print(Error, L"XML No Find NextSiblingElement: %s", Utf8ToWide(step.name).c_str());
            return XmlDocument::kNone;
        }
    }
    return element;
}

}  // namespace

XmlEditResult ApplyXmlEdit(XmlDocument& document, const std::wstring& key, const std::wstring& value,
                           std::string* written)
{
    const XmlEditKey parsed = ParseXmlEditKey(WideToUtf8(key));
    if (parsed.steps.empty()) {
        return XmlEditResult::NoElementPath;  // nothing to edit
    }
    if (!parsed.attribute.empty() && !document.CanHoldName(parsed.attribute)) {
        // No parser would read the document again with such an attribute in it.
        Logger::Instance().Print(Error, L"XML Invalid Attribute Name: %s", key.c_str());
        return XmlEditResult::Failed;
    }
    const std::uint32_t element = FindElement(document, parsed);
    if (element == XmlDocument::kNone) {
        return XmlEditResult::Failed;
    }
    const std::wstring expanded = ExpandValue(value);
    if (!IsXmlText(expanded)) {
        Logger::Instance().Print(Error, L"XML Invalid Value: %s", key.c_str());
        return XmlEditResult::Failed;
    }
    const std::string text = WideToUtf8(expanded);
    document.Set(element, parsed.attribute, text);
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
    XmlDocument document;  // with the bytes as read
    int changes = 0;
};

// The document resolved and loaded, then every edit made on it in memory, in order. A key
// that names no element edits nothing, which the checker says.
bool MakePlan(const ModifyXmlTask& task, PlanSteps& steps, XmlPlan& plan)
{
    if (!PlanDocument(steps, task.settings, plan.path) ||
        !LoadXml(plan.path, task.name, plan.document)) {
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

bool ModifyXmlTask::PreviewDocument(PlanSteps& steps, DocumentPreview& preview) const
{
    XmlPlan plan;
    const bool planned = MakePlan(*this, steps, plan);
    preview.path = plan.path;
    if (!planned) {
        return false;
    }
    preview.before = plan.document.Bytes();
    preview.after = plan.changes > 0 ? plan.document.Print() : plan.document.Bytes();
    return true;
}

Next ModifyXmlTask::Run()
{
    RunSteps steps(*this);
    XmlPlan plan;
    if (!MakePlan(*this, steps, plan)) {
        return Next::Go;
    }
    FinishDocumentEdit(name, L"ModifyXml", plan.path, plan.changes,
                       plan.changes > 0 ? plan.document.Print() : std::string(), plan.document.Bytes());
    return Next::Go;
}

}  // namespace kickoff
