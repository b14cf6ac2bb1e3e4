#include "tasks/documents/XmlDocument.h"

#include "base/TextEncoding.h"
#include "base/TextHelpers.h"
#include "tasks/documents/DocumentEdit.h"

#include <expat.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <type_traits>

namespace kickoff {

namespace {

// An expat parser, freed with its owner.
struct XmlParserFree {
    void operator()(XML_Parser parser) const noexcept { XML_ParserFree(parser); }
};
using UniqueXmlParser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, XmlParserFree>;

struct NamedCodePage {
    const char* name;
    unsigned codePage;
};
// Encodings expat reads itself, and the code page a value written into them goes through.
constexpr NamedCodePage kBuiltInEncodings[] = {
    {"UTF-8", CP_UTF8}, {"US-ASCII", 20127}, {"ISO-8859-1", 28591}};
// Encodings expat leaves to the program, read through the system's code pages: each is ASCII
// in its first 128 bytes and takes at most two bytes a character, as expat requires.
constexpr NamedCodePage kCodePageEncodings[] = {
    {"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252},   {"windows-1253", 1253},
    {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256},   {"windows-1257", 1257},
    {"windows-1258", 1258}, {"ISO-8859-2", 28592},  {"ISO-8859-5", 28595},    {"ISO-8859-7", 28597},
    {"ISO-8859-9", 28599},  {"ISO-8859-15", 28605}, {"KOI8-R", 20866},        {"GB2312", 936},
    {"GBK", 936},           {"Big5", 950},          {"Shift_JIS", 932},       {"EUC-KR", 949},
    {"ks_c_5601-1987", 949}};

template <std::size_t N>
unsigned FindCodePage(const NamedCodePage (&table)[N], const char* name)
{
    for (const NamedCodePage& entry : table) {
        if (_stricmp(entry.name, name) == 0) {
            return entry.codePage;
        }
    }
    return 0;
}

// The refusal of a document that is not well-formed: what is wrong, and where the parser stands.
std::wstring NotWellFormed(XML_Parser parser, const char* what)
{
    return FormatText(L"Not Well-Formed: %s, Line %u, Column %u", Utf8ToWide(what).c_str(),
                      static_cast<unsigned>(XML_GetCurrentLineNumber(parser)),
                      static_cast<unsigned>(XML_GetCurrentColumnNumber(parser) + 1));
}

bool IsTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A two-byte character of a double-byte code page; the code page travels in `data`.
int XMLCALL ConvertDoubleByte(void* data, const char* bytes)
{
    const auto codePage = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(data));
    wchar_t wide[2] = {};
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, 2, wide, 2) == 1 ? wide[0] : -1;
}

}  // namespace

// expat's handlers, filling the document as the parse goes.
class XmlDocument::Reader {
public:
    Reader(XmlDocument& document, XML_Parser parser) : document_(document), parser_(parser)
    {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, Start, End);
        XML_SetXmlDeclHandler(parser, Declaration);
        XML_SetSkippedEntityHandler(parser, Skipped);
        XML_SetExternalEntityRefHandler(parser, External);
        XML_SetExternalEntityRefHandlerArg(parser, this);
        XML_SetUnknownEncodingHandler(parser, Unknown, this);
    }

    std::wstring refusal;  // set by a handler that stopped the parse
    std::string encoding;  // as declared; empty: none

private:
    void Refuse(std::wstring reason)
    {
        if (refusal.empty()) {
            refusal = std::move(reason);
        }
        (void)XML_StopParser(parser_, XML_FALSE);
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char**)
    {
        auto& reader = *static_cast<Reader*>(data);
        XmlDocument& document = reader.document_;
        const XML_Index at = XML_GetCurrentByteIndex(reader.parser_);
        const int count = XML_GetCurrentByteCount(reader.parser_);
        // An element an entity holds is reported where the reference stands.
        if (at < 0 || count < 2 || document.bytes_[static_cast<std::size_t>(at)] != '<') {
            // Its bytes are an entity's, not the document's: no edit could reach them in place.
            reader.Refuse(L"Element From An Entity: " + Utf8ToWide(name));
            return;
        }
        // The parse refused a document past 2 GiB before it began: offsets fit 32 bits.
        Element element{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + count)};
        const auto index = static_cast<std::uint32_t>(document.elements_.size());
        if (!reader.open_.empty()) {
            auto& [parent, lastChild] = reader.open_.back();
            (lastChild == kNone ? document.elements_[parent].firstChild : document.elements_[lastChild].nextSibling) =
                index;
            lastChild = index;
        }
        document.elements_.push_back(element);
        reader.open_.emplace_back(index, kNone);
    }

    static void XMLCALL End(void* data, const XML_Char*) { static_cast<Reader*>(data)->open_.pop_back(); }

    static void XMLCALL Declaration(void* data, const XML_Char* version, const XML_Char* encoding, int)
    {
        auto& reader = *static_cast<Reader*>(data);
        reader.encoding = encoding != nullptr ? encoding : "";
        // The parser takes any name characters as the version; XML 1.0 writes "1." and digits.
        if (version != nullptr && (std::strncmp(version, "1.", 2) != 0 || version[2] == '\0' ||
                                   std::strspn(version + 2, "0123456789") != std::strlen(version + 2))) {
            reader.Refuse(NotWellFormed(reader.parser_, ("XML declaration with version " + std::string(version)).c_str()));
        }
    }

    static void XMLCALL Skipped(void* data, const XML_Char* name, int)
    {
        static_cast<Reader*>(data)->Refuse(L"Entity Not Read: " + Utf8ToWide(name));
    }

    // The first argument is the handler's argument (this reader), not a parser.
    static int XMLCALL External(XML_Parser data, const XML_Char*, const XML_Char*, const XML_Char* systemId,
                                const XML_Char*)
    {
        reinterpret_cast<Reader*>(data)->Refuse(L"Entity Not Read: " +
                                                Utf8ToWide(systemId != nullptr ? systemId : ""));
        return XML_STATUS_OK;
    }

    static int XMLCALL Unknown(void* data, const XML_Char* name, XML_Encoding* info)
    {
        auto& reader = *static_cast<Reader*>(data);
        const unsigned codePage = FindCodePage(kCodePageEncodings, name);
        CPINFO facts{};
        if (codePage == 0 || !GetCPInfo(codePage, &facts) || facts.MaxCharSize > 2) {
            reader.refusal = L"Encoding Not Supported: " + Utf8ToWide(name);
            return XML_STATUS_ERROR;
        }
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            wchar_t wide = 0;
            if (facts.MaxCharSize == 2 && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(byte))) {
                info->map[byte] = -2;
            } else {
                info->map[byte] = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &c, 1, &wide, 1) == 1 ? wide : -1;
            }
        }
        info->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(codePage));
        info->convert = facts.MaxCharSize == 2 ? ConvertDoubleByte : nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    }

    XmlDocument& document_;
    XML_Parser parser_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> open_;  // element, its last child so far
};

bool XmlDocument::Parse(std::string bytes, std::wstring& refusal)
{
    bytes_ = std::move(bytes);
    elements_.clear();
    children_.clear();
    edits_.clear();
    // Edits are spliced into the bytes as they stand: that needs an encoding whose markup is
    // ASCII bytes.
    if (bytes_.compare(0, 2, "\xFF\xFE") == 0 || bytes_.compare(0, 2, "\xFE\xFF") == 0 ||
        bytes_.compare(0, 4, std::string("<\0?\0", 4)) == 0 || bytes_.compare(0, 4, std::string("\0<\0?", 4)) == 0) {
        refusal = L"Encoding Not Supported: UTF-16";
        return false;
    }
    if (bytes_.size() > static_cast<std::size_t>(INT_MAX)) {
        refusal = L"Document Too Large";
        return false;
    }
    const UniqueXmlParser parser(XML_ParserCreate(nullptr));
    if (!parser) {
        refusal = L"Not Well-Formed: out of memory";
        return false;
    }
    Reader reader(*this, parser.get());
    if (XML_Parse(parser.get(), bytes_.data(), static_cast<int>(bytes_.size()), XML_TRUE) != XML_STATUS_OK) {
        refusal = !reader.refusal.empty() ? reader.refusal
                                          : NotWellFormed(parser.get(), XML_ErrorString(XML_GetErrorCode(parser.get())));
        return false;
    }
    if (!reader.refusal.empty()) {
        refusal = reader.refusal;
        return false;
    }
    codePage_ = reader.encoding.empty() ? CP_UTF8 : FindCodePage(kBuiltInEncodings, reader.encoding.c_str());
    if (codePage_ == 0) {
        codePage_ = FindCodePage(kCodePageEncodings, reader.encoding.c_str());
    }
    if (codePage_ == 0) {
        refusal = L"Encoding Not Supported: " + Utf8ToWide(reader.encoding);
        return false;
    }
    return true;
}

std::string XmlDocument::NameAt(std::size_t begin, std::size_t& end) const
{
    end = begin;
    bool ascii = true;
    while (!IsTagSpace(bytes_[end]) && bytes_[end] != '=' && bytes_[end] != '/' && bytes_[end] != '>') {
        ascii = ascii && static_cast<unsigned char>(bytes_[end]) < 0x80;
        ++end;
    }
    // A name of ASCII bytes is those characters in every encoding read (a double-byte
    // character has a lead byte past 0x7F); the parser decoded any other with the code page.
    if (ascii || codePage_ == CP_UTF8) {
        return bytes_.substr(begin, end - begin);
    }
    const int length = static_cast<int>(end - begin);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    wide.resize(static_cast<std::size_t>(
        std::max(0, MultiByteToWideChar(codePage_, 0, &bytes_[begin], length, wide.data(), length))));
    return WideToUtf8(wide);
}

bool XmlDocument::NameIs(std::size_t begin, const std::string& name) const
{
    // Most names differ in their first bytes: those are compared before a name is decoded.
    const std::size_t same = std::min(name.size(), bytes_.size() - begin);
    std::size_t prefix = 0;
    while (prefix < same && bytes_[begin + prefix] == name[prefix] &&
           static_cast<unsigned char>(name[prefix]) < 0x80) {
        ++prefix;
    }
    const char next = bytes_[begin + prefix];
    if (static_cast<unsigned char>(next) < 0x80 &&
        (prefix == name.size() || static_cast<unsigned char>(name[prefix]) < 0x80)) {
        // An ASCII byte where both names end or differ: the name ends, or two characters differ.
        return prefix == name.size() && (IsTagSpace(next) || next == '=' || next == '/' || next == '>');
    }
    std::size_t end = 0;
    return NameAt(begin, end) == name;
}

std::uint32_t XmlDocument::Root(const std::string& name) const
{
    return !elements_.empty() && NameIs(elements_[0].tagBegin + 1, name) ? 0 : kNone;
}

std::uint32_t XmlDocument::Child(std::uint32_t parent, const std::string& name, std::uint32_t index) const
{
    auto [found, added] = children_.try_emplace({parent, name});
    std::vector<std::uint32_t>& children = found->second;
    if (added) {
        for (std::uint32_t child = elements_[parent].firstChild; child != kNone; child = elements_[child].nextSibling) {
            if (NameIs(elements_[child].tagBegin + 1, name)) {
                children.push_back(child);
            }
        }
    }
    return index < children.size() ? children[index] : kNone;
}

bool XmlDocument::CanHoldName(const std::string& name) const
{
    // A name is what a strict parser reads as exactly one attribute of that name.
    struct Seen {
        std::string name;
        int count = 0;
    } seen;
    const UniqueXmlParser parser(XML_ParserCreate("UTF-8"));
    if (!parser) {
        return false;
    }
    XML_SetUserData(parser.get(), &seen);
    XML_SetStartElementHandler(parser.get(), [](void* data, const XML_Char*, const XML_Char** attributes) {
        auto& seen = *static_cast<Seen*>(data);
        for (; attributes[seen.count * 2] != nullptr; ++seen.count) {
            seen.name = attributes[seen.count * 2];
        }
    });
    const std::string probe = "<a " + name + "=\"\"/>";
    if (XML_Parse(parser.get(), probe.data(), static_cast<int>(probe.size()), XML_TRUE) != XML_STATUS_OK ||
        seen.count != 1 || seen.name != name) {
        return false;
    }
    if (codePage_ == CP_UTF8) {
        return true;
    }
    const std::wstring wide = Utf8ToWide(name);
    BOOL lost = FALSE;
    return WideCharToMultiByte(codePage_, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                               nullptr, &lost) > 0 &&
           !lost;
}

void XmlDocument::Set(std::uint32_t element, const std::string& attribute, const std::string& value)
{
    ElementEdits& edits = edits_[element];
    if (attribute.empty()) {
        edits.text = true;
        edits.textValue = value;
        return;
    }
    const auto same = std::find_if(edits.attributes.begin(), edits.attributes.end(),
                                   [&attribute](const auto& edit) { return edit.first == attribute; });
    if (same != edits.attributes.end()) {
        same->second = value;
    } else {
        edits.attributes.emplace_back(attribute, value);
    }
}

// A UTF-8 value (or name, with no quote) as the document's bytes: markup characters and the
// white space a parser would normalize written as references, a character the encoding cannot
// hold as a character reference.
std::string XmlDocument::Encode(const std::string& value, char quote) const
{
    const std::wstring wide = Utf8ToWide(value);
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        std::uint32_t code = wide[i];
        std::size_t units = 1;
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            units = 2;
        }
        switch (code) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += quote == '"' ? "&quot;" : "\"";
            break;
        case '\'':
            out += quote == '\'' ? "&apos;" : "'";
            break;
        case '\t':
        case '\n':
            // In an attribute a parser reads them as blanks.
            out += quote != '\0' ? (code == '\t' ? "&#9;" : "&#10;") : (code == '\t' ? "\t" : "\n");
            break;
        case '\r':
            out += "&#13;";  // a parser reads a raw one as a line feed
            break;
        default:
            if (codePage_ == CP_UTF8) {
                AppendUtf8(out, code);
                break;
            }
            char bytes[8] = {};
            BOOL lost = FALSE;
            const int length = WideCharToMultiByte(codePage_, WC_NO_BEST_FIT_CHARS, &wide[i], static_cast<int>(units),
                                                   bytes, sizeof bytes, nullptr, &lost);
            if (length > 0 && !lost) {
                out.append(bytes, static_cast<std::size_t>(length));
            } else {
                out += "&#" + std::to_string(code) + ";";
            }
        }
        i += units - 1;
    }
    return out;
}

void XmlDocument::SpliceElement(std::uint32_t index, const ElementEdits& edits, std::vector<Splice>& splices) const
{
    const Element& element = elements_[index];
    // The start tag as written: a well-formed one is '<' name (blanks name blanks? '=' blanks?
    // quoted value)* blanks? '/'? '>', and its markup bytes are ASCII in every encoding read.
    std::size_t pos = element.tagBegin + 1;
    while (!IsTagSpace(bytes_[pos]) && bytes_[pos] != '/' && bytes_[pos] != '>') {
        ++pos;
    }
    const std::string rawName = bytes_.substr(element.tagBegin + 1, pos - element.tagBegin - 1);
    struct Value {
        std::string name;
        std::size_t begin;
        std::size_t end;
        char quote;
    };
    // The specified attributes, in the order written.
    std::vector<Value> values;
    std::size_t afterLast = pos;
    for (;;) {
        while (IsTagSpace(bytes_[pos])) {
            ++pos;
        }
        if (bytes_[pos] == '/' || bytes_[pos] == '>') {
            break;
        }
        std::size_t nameEnd = pos;
        std::string name = NameAt(pos, nameEnd);
        const std::size_t quote = bytes_.find_first_of("\"'", nameEnd);
        const std::size_t close = bytes_.find(bytes_[quote], quote + 1);
        values.push_back({std::move(name), quote + 1, close, bytes_[quote]});
        pos = afterLast = close + 1;
    }
    for (const auto& [name, value] : edits.attributes) {
        const auto found = std::find_if(values.begin(), values.end(), [&name](const Value& old) { return old.name == name; });
        if (found != values.end()) {
            splices.push_back({found->begin, found->end - found->begin, Encode(value, found->quote)});
        } else {
            std::string added(" ");
            added.append(Encode(name, '\0')).append("=\"").append(Encode(value, '"')).append("\"");
            splices.push_back({afterLast, 0, std::move(added)});
        }
    }
    if (!edits.text) {
        return;
    }
    if (bytes_[element.tagEnd - 2] == '/') {
        // <a/> takes text as <a>text</a>.
        std::string closed(">");
        closed.append(Encode(edits.textValue, '\0')).append("</").append(rawName).append(">");
        splices.push_back({element.tagEnd - 2, 2, std::move(closed)});
        return;
    }
    const std::size_t firstChild = bytes_.find('<', element.tagEnd);
    splices.push_back({element.tagEnd, firstChild - element.tagEnd, Encode(edits.textValue, '\0')});
}

std::string XmlDocument::Print() const
{
    std::vector<Splice> splices;
    for (const auto& [element, edits] : edits_) {
        SpliceElement(element, edits, splices);
    }
    // Splices at one offset keep their order: a new attribute goes before a "/>" that text
    // replaces.
    std::stable_sort(splices.begin(), splices.end(),
                     [](const Splice& a, const Splice& b) { return a.offset < b.offset; });
    std::size_t size = bytes_.size();
    for (const Splice& splice : splices) {
        size += splice.text.size();
    }
    std::string out;
    out.reserve(size);
    std::size_t copied = 0;
    for (const Splice& splice : splices) {
        out.append(bytes_, copied, splice.offset - copied);
        out += splice.text;
        copied = splice.offset + splice.length;
    }
    out.append(bytes_, copied, std::string::npos);
    return out;
}

}  // namespace kickoff
