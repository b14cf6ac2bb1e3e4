#include "tasks/documents/ModifyXmlTask.h"

#include "tasks/documents/XmlDocument.h"

#include "tasks/documents/DocumentEdit.h"
#include "base/TextEncoding.h"
#include "base/WholeFile.h"
#include "base/TextHelpers.h"
#include "config/SectionReader.h"
#include "core/Logger.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace kickoff {

namespace {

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
    return {piece.substr(0, open), std::atoi(inner.c_str())};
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

std::shared_ptr<Task> ModifyXmlTask::Make(std::int32_t id, const SectionReader& keys)
{
    DocumentSection section = ReadDocumentSection(keys);
    return std::make_shared<ModifyXmlTask>(id, keys.section(), Settings{std::move(section.src), std::move(section.edits)});
}

int ModifyXmlTask::Run(std::int32_t* /*continueRun*/)
{
    std::wstring path;
    if (!ResolveDocument(name, settings.src, path)) {
        return 0;
    }
    tinyxml2::XMLDocument document;
    std::string original;
    if (!LoadXml(path, name, document, original)) {
        return 0;
    }

    int changes = 0;
    for (const auto& [key, value] : settings.edits) {
        const XmlEditKey parsed = ParseXmlEditKey(WideToUtf8(key));
        if (parsed.steps.empty()) {
            continue;  // no element path: nothing to edit
        }
        tinyxml2::XMLElement* element = FindElement(document, parsed);
        if (element == nullptr) {
            continue;
        }
        const std::string text = WideToUtf8(ExpandValue(value));
        if (parsed.attribute.empty()) {
            element->SetText(text.c_str());
        } else {
            element->SetAttribute(parsed.attribute.c_str(), text.c_str());
        }
        ++changes;
    }

    bool written = true;
    if (changes > 0) {
        tinyxml2::XMLPrinter printer;
        document.Accept(&printer);
        // CStrSize counts the terminating zero, which is not written.
        const std::string text(printer.CStr(), static_cast<std::size_t>(std::max(printer.CStrSize() - 1, 0)));
        written = WriteDocument(name, path, text, original);
    }
    Logger::Instance().Print(Info, L"%s ModifyXml %s, Change=%d Error=%d", name.c_str(), written ? L"Success" : L"Fail",
                             changes, static_cast<int>(GetLastError()));
    return 0;
}

}  // namespace kickoff
