#pragma once
// The XML edit task's steps on a document, apart from the task itself.

#include <tinyxml2.h>

#include <string>
#include <vector>

namespace kickoff {

// An edit key split at its last '@': the element steps (name and index of name[n]) and the
// attribute name (empty: the element's text). Bytes are UTF-8.
struct XmlEditKey {
    // An index too large for an int: more siblings than any document holds, so no element.
    static constexpr int kNoSuchIndex = 0x7FFFFFFF;

    struct Step {
        std::string name;
        int index = 0;  // siblings of the same name to pass; 0 or less: the first
    };
    std::vector<Step> steps;
    std::string attribute;
};

[[nodiscard]] XmlEditKey ParseXmlEditKey(const std::string& key);

// One edit of the document: the text or attribute an edit key names set to `value`, its path
// variables expanded (the UTF-8 text written goes to `written` when given). Failed (logged)
// when the key's element is not there or its attribute name is no XML name.
enum class XmlEditResult { Edited, NoElementPath, Failed };
XmlEditResult ApplyXmlEdit(tinyxml2::XMLDocument& document, const std::wstring& key, const std::wstring& value,
                           std::string* written = nullptr);

// Reads and parses a document; logs its own failures. `bytes` receives the file's bytes as
// read, so that a failed write can restore them.
[[nodiscard]] bool LoadXml(const std::wstring& path, const std::wstring& taskName, tinyxml2::XMLDocument& document,
                           std::string& bytes);

}  // namespace kickoff
