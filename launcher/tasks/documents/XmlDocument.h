#pragma once
// The XML edit task's steps on a document, apart from the task itself.

#include <cstdint>
#include <map>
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

// A document as its own bytes, read by a strict XML parser (expat), with its elements and the
// edits made on it. Printing splices the edits into the bytes: everything else (white space,
// line ends, references, quotes, comments, declarations) comes back as it was.
class XmlDocument {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    // Reads `bytes`: false with the reason when the document is not well-formed XML or cannot
    // be edited in place (a UTF-16 document, an encoding this system has no code page for,
    // elements that come from entities, entities that are not read).
    [[nodiscard]] bool Parse(std::string bytes, std::wstring& refusal);

    // The root element when its name is `name`, else kNone.
    [[nodiscard]] std::uint32_t Root(const std::string& name) const;
    // The child element of `parent` that is the `index`th (from 0) of those named `name`;
    // kNone when it has fewer. Each parent's children of a name are listed once, at the first
    // question, so that many edits among many siblings cost one pass over them.
    [[nodiscard]] std::uint32_t Child(std::uint32_t parent, const std::string& name, std::uint32_t index) const;

    // The document's bytes as read.
    [[nodiscard]] const std::string& Bytes() const { return bytes_; }

    // Whether the document's encoding can hold `name` as an attribute name, and `value` at all.
    [[nodiscard]] bool CanHoldName(const std::string& name) const;
    // Sets an attribute (added after the others when the element has none of that name), or
    // with an empty `attribute` the element's leading text: what stands between its start tag
    // and its first child. Values are UTF-8.
    void Set(std::uint32_t element, const std::string& attribute, const std::string& value);

    // The document's bytes with the edits made.
    [[nodiscard]] std::string Print() const;

private:
    // What the parse keeps of an element: where its start tag stands and its place in the
    // tree. Its name and attributes are read from the tag itself when an edit asks.
    struct Element {
        std::uint32_t tagBegin;  // offset of its '<'
        std::uint32_t tagEnd;    // offset after the start tag's '>'
        std::uint32_t firstChild = kNone;
        std::uint32_t nextSibling = kNone;
    };
    struct ElementEdits {
        std::vector<std::pair<std::string, std::string>> attributes;  // name, value; in edit order
        bool text = false;
        std::string textValue;
    };
    struct Splice {
        std::size_t offset;
        std::size_t length;  // bytes replaced
        std::string text;
    };
    class Reader;

    [[nodiscard]] std::string Encode(const std::string& value, char quote) const;
    // A name as written from `begin` (up to blank, '=', '/' or '>'), as UTF-8; `end` receives
    // where it ends.
    [[nodiscard]] std::string NameAt(std::size_t begin, std::size_t& end) const;
    [[nodiscard]] bool NameIs(std::size_t begin, const std::string& name) const;
    void SpliceElement(std::uint32_t element, const ElementEdits& edits, std::vector<Splice>& splices) const;

    std::string bytes_;
    std::vector<Element> elements_;
    mutable std::map<std::pair<std::uint32_t, std::string>, std::vector<std::uint32_t>> children_;
    unsigned codePage_ = 0;  // of the document's encoding
    std::map<std::uint32_t, ElementEdits> edits_;
};

// One edit of the document: the text or attribute an edit key names set to `value`, its path
// variables expanded (the UTF-8 text written goes to `written` when given). Failed (logged)
// when the key's element is not there, its attribute name is no XML name, or the value holds
// a character XML cannot hold.
enum class XmlEditResult { Edited, NoElementPath, Failed };
XmlEditResult ApplyXmlEdit(XmlDocument& document, const std::wstring& key, const std::wstring& value,
                           std::string* written = nullptr);

// Reads and parses a document; logs its own failures. The document keeps the file's bytes as
// read (Bytes), so that a failed write can restore them.
[[nodiscard]] bool LoadXml(const std::wstring& path, const std::wstring& taskName, XmlDocument& document);

}  // namespace kickoff
