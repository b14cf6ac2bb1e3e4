#include "tasks/documents/JsonDocument.h"

#include "base/TextEncoding.h"
#include "base/TextHelpers.h"
#include "tasks/documents/DocumentEdit.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

namespace kickoff {

namespace {

// As deep as the parser nests before it gives up: a text it read is never deeper, and the
// walk below recurses once per level.
constexpr int kMaxJsonDepth = 1000;

bool IsJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The JSON grammar of the standard over a text: white space, words, numbers and strings, and
// where a text that breaks it does so. The walk and the reader below take their structure
// from it.
class JsonScan {
protected:
    JsonScan(const std::string& text, JsonTextCheck& check)
        : begin_(text.data()), pos_(text.data()), end_(text.data() + text.size()), check_(check)
    {
    }

    void SkipSpace()
    {
        while (pos_ != end_ && IsJsonSpace(*pos_)) {
            ++pos_;
        }
    }

    // The line and column are counted only here: a text that is JSON never needs them.
    bool NotJson(const wchar_t* what)
    {
        std::size_t line = 1;
        const char* lineStart = begin_;
        for (const char* c = begin_; c < pos_; ++c) {
            if (*c == '\n') {
                ++line;
                lineStart = c + 1;
            }
        }
        check_.grammar = false;
        check_.reason = FormatText(L"%s At Line %u, Column %u", what, static_cast<unsigned>(line),
                                   static_cast<unsigned>(pos_ - lineStart + 1));
        return false;
    }

    bool Expect(char c, const wchar_t* what)
    {
        SkipSpace();
        if (pos_ == end_ || *pos_ != c) {
            return NotJson(what);
        }
        ++pos_;
        return true;
    }

    // The root's first character, then a value's.
    bool Start(bool rootMustBeContainer)
    {
        SkipSpace();
        if (rootMustBeContainer && (pos_ == end_ || (*pos_ != '{' && *pos_ != '['))) {
            return NotJson(L"No Object Or Array");
        }
        return true;
    }

    bool End()
    {
        SkipSpace();
        return pos_ == end_ || NotJson(L"Text After The Value");
    }

    bool ValueStart()
    {
        SkipSpace();
        return pos_ != end_ || NotJson(L"Value Missing");
    }

    bool Word(const char* word)
    {
        const std::size_t length = std::strlen(word);
        if (static_cast<std::size_t>(end_ - pos_) < length || std::memcmp(pos_, word, length) != 0) {
            return NotJson(L"Unknown Word");
        }
        pos_ += length;
        return true;
    }

    bool Digits()
    {
        const char* start = pos_;
        while (pos_ != end_ && *pos_ >= '0' && *pos_ <= '9') {
            ++pos_;
        }
        return pos_ != start;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)? from pos_; `digits` is where its integer
    // digits begin, `integerEnd` where they end (the number's end when it is written as an
    // integer).
    bool ScanNumber(const char*& digits, const char*& integerEnd)
    {
        const char* start = pos_;
        if (*pos_ == '-') {
            ++pos_;
        }
        digits = pos_;
        if (pos_ == end_ || *pos_ < '0' || *pos_ > '9') {
            return NotJson(pos_ == start ? L"Unexpected Character" : L"Number Without Digits");
        }
        if (*pos_ == '0') {
            ++pos_;
            if (pos_ != end_ && *pos_ >= '0' && *pos_ <= '9') {
                return NotJson(L"Number With A Leading Zero");
            }
        } else {
            (void)Digits();
        }
        integerEnd = pos_;
        if (pos_ != end_ && *pos_ == '.') {
            ++pos_;
            if (!Digits()) {
                return NotJson(L"Number Without Digits After The Point");
            }
        }
        if (pos_ != end_ && (*pos_ == 'e' || *pos_ == 'E')) {
            ++pos_;
            if (pos_ != end_ && (*pos_ == '+' || *pos_ == '-')) {
                ++pos_;
            }
            if (!Digits()) {
                return NotJson(L"Number Without Exponent Digits");
            }
        }
        return true;
    }

    // A string's bytes after its escapes: a view of the text itself when it has none, else of
    // the scan's buffer (valid until the next string). `exact` is false when an escape stands
    // for no character (a surrogate without its other half), which no bytes can hold.
    bool String(const char*& text, std::size_t& length, bool& exact)
    {
        ++pos_;  // the opening quote
        const char* start = pos_;
        bool escaped = false;
        exact = true;
        for (;;) {
            if (pos_ == end_) {
                return NotJson(L"String Not Closed");
            }
            const auto c = static_cast<unsigned char>(*pos_);
            if (c == '"') {
                break;
            }
            if (c < 0x20) {
                return NotJson(L"Control Character In A String");
            }
            if (c != '\\') {
                ++pos_;
                continue;
            }
            if (!escaped) {
                escaped = true;
                decoded_.assign(start, pos_);
            }
            if (!Escape(exact)) {
                return false;
            }
            // Bytes up to the next escape go in as they are.
            const char* run = pos_;
            while (pos_ != end_ && *pos_ != '"' && *pos_ != '\\' && static_cast<unsigned char>(*pos_) >= 0x20) {
                ++pos_;
            }
            decoded_.append(run, pos_);
        }
        if (escaped) {
            text = decoded_.data();
            length = decoded_.size();
        } else {
            text = start;
            length = static_cast<std::size_t>(pos_ - start);
        }
        ++pos_;  // the closing quote
        return true;
    }

    // Past an opening brace or bracket; not JSON when nested too deep.
    bool Open(int depth)
    {
        if (depth > kMaxJsonDepth) {
            return NotJson(L"Nested Too Deep");
        }
        ++pos_;
        SkipSpace();
        return true;
    }

    // After a member or an element: a comma (`more`) or the closing character.
    bool NextOrClose(char close, const wchar_t* what, bool& more)
    {
        SkipSpace();
        more = pos_ != end_ && *pos_ == ',';
        if (more) {
            ++pos_;
            return true;
        }
        return Expect(close, what);
    }

    // Right after Open: true when the container closes at once.
    bool Empty(char close)
    {
        if (pos_ != end_ && *pos_ == close) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool NameStart()
    {
        SkipSpace();
        return (pos_ != end_ && *pos_ == '"') || NotJson(L"Member Name Missing");
    }

    const char* begin_;
    const char* pos_;
    const char* end_;
    JsonTextCheck& check_;

private:
    bool Hex4(std::uint32_t& unit)
    {
        if (end_ - pos_ < 4) {
            return NotJson(L"Escape Needs Four Hex Digits");
        }
        unit = 0;
        for (int i = 0; i < 4; ++i, ++pos_) {
            const int digit = HexDigit(*pos_);
            if (digit < 0) {
                return NotJson(L"Escape Needs Four Hex Digits");
            }
            unit = unit * 16 + static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    // One escape at pos_, decoded onto decoded_.
    bool Escape(bool& exact)
    {
        ++pos_;  // the backslash
        if (pos_ == end_) {
            return NotJson(L"String Not Closed");
        }
        const char c = *pos_++;
        static constexpr char kShort[] = "\"\"\\\\//b\bf\fn\nr\rt\t";
        for (std::size_t i = 0; i + 1 < sizeof kShort; i += 2) {
            if (c == kShort[i]) {
                decoded_ += kShort[i + 1];
                return true;
            }
        }
        if (c != 'u') {
            --pos_;
            return NotJson(L"Unknown Escape");
        }
        std::uint32_t unit = 0;
        if (!Hex4(unit)) {
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF && end_ - pos_ >= 6 && pos_[0] == '\\' && pos_[1] == 'u') {
            const char* back = pos_;
            pos_ += 2;
            std::uint32_t low = 0;
            if (!Hex4(low)) {
                return false;
            }
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(decoded_, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                return true;
            }
            pos_ = back;  // the next escape stands on its own
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            exact = false;
            return true;
        }
        AppendUtf8(decoded_, unit);
        return true;
    }

    std::string decoded_;
};

// Reads a JSON text by the grammar and walks a parsed value beside it. After the first
// difference the walk goes on without a value, so that a text that is not JSON further on is
// still said to be so.
class TextWalk : JsonScan {
public:
    TextWalk(const std::string& text, JsonTextCheck& check) : JsonScan(text, check) {}

    bool Document(const Json::Value& value, bool rootMustBeContainer)
    {
        return Start(rootMustBeContainer) && Value(&value, 0) && End() && !differs_;
    }

private:
    struct Step {
        const char* name;  // as written in the text; null for an element
        std::size_t length;
        std::size_t index;
    };

    // Notes the first difference, where the walk stands, and walks on without a value.
    void Differs(const wchar_t* what)
    {
        if (differs_) {
            return;
        }
        differs_ = true;
        std::string path;
        for (const Step& step : path_) {
            if (step.name == nullptr) {
                path.append(path.empty() ? ".[" : "[").append(std::to_string(step.index)).append("]");
            } else {
                path.append(path.empty() ? "" : ".").append(step.name, step.length);
            }
        }
        check_.reason = FormatText(L"Not Kept By The Rewrite: %s At %s", what,
                                   path.empty() ? L"." : Utf8ToWide(path).c_str());
    }

    bool Value(const Json::Value* value, int depth)
    {
        if (!ValueStart()) {
            return false;
        }
        switch (*pos_) {
        case '{':
            return Object(value, depth + 1);
        case '[':
            return Array(value, depth + 1);
        case '"': {
            const char* text = nullptr;
            std::size_t length = 0;
            bool exact = true;
            if (!String(text, length, exact)) {
                return false;
            }
            const char* held = nullptr;
            const char* heldEnd = nullptr;
            if (value != nullptr && (!exact || value->type() != Json::stringValue ||
                                     !value->getString(&held, &heldEnd) ||
                                     static_cast<std::size_t>(heldEnd - held) != length ||
                                     std::memcmp(held, text, length) != 0)) {
                Differs(L"String");
            }
            return true;
        }
        case 't':
            return Literal("true", value, Json::booleanValue, true);
        case 'f':
            return Literal("false", value, Json::booleanValue, false);
        case 'n':
            return Literal("null", value, Json::nullValue, false);
        default:
            return Number(value);
        }
    }

    bool Literal(const char* word, const Json::Value* value, Json::ValueType type, bool truth)
    {
        if (!Word(word)) {
            return false;
        }
        if (value != nullptr && (value->type() != type || (type == Json::booleanValue && value->asBool() != truth))) {
            Differs(L"Value");
        }
        return true;
    }

    // One written as an integer must be held as that integer, any other as the same double.
    bool Number(const Json::Value* value)
    {
        const char* start = pos_;
        const char* digits = nullptr;
        const char* integerEnd = nullptr;
        if (!ScanNumber(digits, integerEnd)) {
            return false;
        }
        if (value == nullptr) {
            return true;
        }
        if (pos_ == integerEnd) {
            std::uint64_t magnitude = 0;
            const auto [stop, error] = std::from_chars(digits, integerEnd, magnitude);
            const bool negative = digits != start;
            bool held = false;
            if (error == std::errc() && stop == integerEnd) {
                if (value->type() == Json::uintValue) {
                    held = !negative && value->asLargestUInt() == magnitude;
                } else if (value->type() == Json::intValue) {
                    // Magnitudes compared in 64 unsigned bits: the most negative integer has no
                    // positive counterpart.
                    const Json::LargestInt held64 = value->asLargestInt();
                    const auto heldMagnitude = static_cast<std::uint64_t>(held64);
                    held = negative ? held64 <= 0 && std::uint64_t{0} - heldMagnitude == magnitude
                                    : held64 >= 0 && heldMagnitude == magnitude;
                }
            }
            if (!held) {
                Differs(L"Number");
            }
            return true;
        }
        double number = 0;
        const auto [stop, error] = std::from_chars(start, pos_, number);
        if (error != std::errc() || stop != pos_ || value->type() != Json::realValue || value->asDouble() != number) {
            Differs(L"Number");
        }
        return true;
    }

    // Past an opening brace or bracket: a value of another type differs and is walked on
    // without.
    bool Open(const Json::Value*& value, Json::ValueType type, int depth)
    {
        if (!JsonScan::Open(depth)) {
            return false;
        }
        if (value != nullptr && value->type() != type) {
            Differs(L"Value");
            value = nullptr;
        }
        return true;
    }

    // The member of `value` named as written. A printed object lists its members in the
    // value's own order, so the one after the last found is tried before a search.
    const Json::Value* Member(const Json::Value& value, Json::Value::const_iterator& next, const char* name,
                              std::size_t length)
    {
        if (next != value.end()) {
            const char* heldEnd = nullptr;
            const char* held = next.memberName(&heldEnd);
            if (static_cast<std::size_t>(heldEnd - held) == length && std::memcmp(held, name, length) == 0) {
                return &*next++;
            }
        }
        return value.find(name, name + length);
    }

    bool Object(const Json::Value* value, int depth)
    {
        if (!Open(value, Json::objectValue, depth)) {
            return false;
        }
        Json::ArrayIndex members = 0;
        Json::Value::const_iterator next;
        if (value != nullptr) {
            next = value->begin();
        }
        if (!Empty('}')) {
            for (;;) {
                if (!NameStart()) {
                    return false;
                }
                const char* raw = pos_ + 1;
                const char* name = nullptr;
                std::size_t length = 0;
                bool exact = true;
                if (!String(name, length, exact)) {
                    return false;
                }
                path_.push_back({raw, static_cast<std::size_t>(pos_ - 1 - raw), 0});
                const Json::Value* member = value == nullptr ? nullptr : Member(*value, next, name, length);
                if (value != nullptr && (member == nullptr || !exact)) {
                    Differs(L"Member");
                    member = nullptr;
                }
                if (!Expect(':', L"Colon Missing") || !Value(member, depth)) {
                    return false;
                }
                path_.pop_back();
                ++members;
                bool more = false;
                if (!NextOrClose('}', L"Comma Or Closing Brace Missing", more)) {
                    return false;
                }
                if (!more) {
                    break;
                }
            }
        }
        // Every member written was found; as many as the value holds means none was written
        // twice (a rewrite keeps only one) and none is missing.
        if (value != nullptr && members != value->size()) {
            Differs(L"Members");
        }
        return true;
    }

    bool Array(const Json::Value* value, int depth)
    {
        if (!Open(value, Json::arrayValue, depth)) {
            return false;
        }
        Json::Value::const_iterator element;
        if (value != nullptr) {
            element = value->begin();
        }
        if (!Empty(']')) {
            for (std::size_t index = 0;; ++index) {
                path_.push_back({nullptr, 0, index});
                const Json::Value* held = nullptr;
                if (value != nullptr) {
                    if (element == value->end()) {
                        Differs(L"Elements");
                        value = nullptr;
                    } else {
                        held = &*element;
                        ++element;
                    }
                }
                if (!Value(held, depth)) {
                    return false;
                }
                path_.pop_back();
                bool more = false;
                if (!NextOrClose(']', L"Comma Or Closing Bracket Missing", more)) {
                    return false;
                }
                if (!more) {
                    break;
                }
            }
        }
        if (value != nullptr && element != value->end()) {
            Differs(L"Elements");
        }
        return true;
    }

    std::vector<Step> path_;
    bool differs_ = false;
};

// Builds the value a text stands for while reading it by the grammar, where the text is
// plainly JSON and the value the parser would make of it holds it exactly: it gives up at the
// first thing that is not so (a break of the grammar, a member name written twice, a
// surrogate escape without its other half, an integer past 64 bits, a number the parser
// would read as another double, nesting near the parser's limit), and leaves such a text to
// the parser and the walk. What it builds is what the parser builds of the same text.
class TextRead : JsonScan {
public:
    TextRead(const std::string& text, JsonTextCheck& check) : JsonScan(text, check) {}

    bool Document(Json::Value& root)
    {
        return Start(true) && Value(root, 0) && End();
    }

private:
    bool Value(Json::Value& out, int depth)
    {
        if (!ValueStart()) {
            return false;
        }
        switch (*pos_) {
        case '{':
            return Container(out, depth + 1, true);
        case '[':
            return Container(out, depth + 1, false);
        case '"': {
            const char* text = nullptr;
            std::size_t length = 0;
            bool exact = true;
            if (!String(text, length, exact) || !exact) {
                return false;
            }
            out = Json::Value(text, text + length);
            return true;
        }
        case 't':
            out = true;
            return Word("true");
        case 'f':
            out = false;
            return Word("false");
        case 'n':
            return Word("null");
        default:
            return Number(out);
        }
    }

    // Integers as the parser types them: a negative one or one up to 2^31-1 signed, a larger
    // one unsigned; any other number through the parser's own stream conversion, kept only
    // when that is the double the text stands for.
    bool Number(Json::Value& out)
    {
        const char* start = pos_;
        const char* digits = nullptr;
        const char* integerEnd = nullptr;
        if (!ScanNumber(digits, integerEnd)) {
            return false;
        }
        if (pos_ == integerEnd) {
            std::uint64_t magnitude = 0;
            const auto [stop, error] = std::from_chars(digits, integerEnd, magnitude);
            if (error != std::errc() || stop != integerEnd) {
                return false;
            }
            if (digits == start) {
                if (magnitude > static_cast<std::uint64_t>(Json::Value::maxInt)) {
                    out = Json::Value(static_cast<Json::LargestUInt>(magnitude));
                } else {
                    out = Json::Value(static_cast<Json::LargestInt>(magnitude));
                }
                return true;
            }
            if (magnitude > std::uint64_t{1} << 63) {
                return false;
            }
            out = Json::Value(static_cast<Json::LargestInt>(std::uint64_t{0} - magnitude));
            return true;
        }
        double exact = 0;
        const auto [stop, error] = std::from_chars(start, pos_, exact);
        double streamed = 0;
        std::istringstream stream(std::string(start, pos_));
        if (error != std::errc() || stop != pos_ || !(stream >> streamed) || streamed != exact) {
            return false;
        }
        out = Json::Value(streamed);
        return true;
    }

    // A member's name and colon, and its place in `out`; null where the reading gives up.
    Json::Value* Member(Json::Value& out)
    {
        const char* name = nullptr;
        std::size_t length = 0;
        bool exact = true;
        if (!NameStart() || !String(name, length, exact) || !exact || length > kMaxNameBytes) {
            return nullptr;
        }
        const Json::ArrayIndex before = out.size();
        Json::Value* member = out.demand(name, name + length);
        return out.size() != before && Expect(':', L"Colon Missing") ? member : nullptr;
    }

    // An object (`object`) or an array, each member or element read into its place.
    bool Container(Json::Value& out, int depth, bool object)
    {
        if (depth > kMaxReadDepth || !Open(depth)) {
            return false;
        }
        out = Json::Value(object ? Json::objectValue : Json::arrayValue);
        const char close = object ? '}' : ']';
        if (Empty(close)) {
            return true;
        }
        for (;;) {
            Json::Value* item = object ? Member(out) : &out.append(Json::Value());
            if (item == nullptr || !Value(*item, depth)) {
                return false;
            }
            bool more = false;
            if (!NextOrClose(close, object ? L"Comma Or Closing Brace Missing" : L"Comma Or Closing Bracket Missing",
                             more)) {
                return false;
            }
            if (!more) {
                return true;
            }
        }
    }

    // Well short of where the parser gives up (with an exception) on nesting.
    static constexpr int kMaxReadDepth = kMaxJsonDepth / 2;
    // A value keeps a member name's length in 30 bits.
    static constexpr std::size_t kMaxNameBytes = (std::size_t{1} << 30) - 1;
};

}  // namespace

bool TextHoldsValue(const std::string& text, const Json::Value& value, bool rootMustBeContainer, JsonTextCheck& check)
{
    check = JsonTextCheck();
    return TextWalk(text, check).Document(value, rootMustBeContainer);
}

bool ReadPlainJson(const std::string& text, Json::Value& root)
{
    JsonTextCheck unused;
    if (TextRead(text, unused).Document(root)) {
        return true;
    }
    root = Json::Value();
    return false;
}

}  // namespace kickoff
