#pragma once
// The JSON edit task's steps on a document, apart from the task itself.

#include <json/json.h>

#include <string>

namespace kickoff {

// The JSON value an edit's text stands for: true/false in any case, an integer for text of
// digits and '-', otherwise a string without its surrounding double quotes.
[[nodiscard]] Json::Value JsonValueFromText(const std::wstring& text);

// One edit of the document: the value at path `key` (which must exist) set to the value
// `value` stands for, its path variables expanded. The edited value; null (logged) when the
// path reaches nothing.
const Json::Value* ApplyJsonEdit(Json::Value& root, const std::wstring& key, const std::wstring& value);

// What TextHoldsValue found.
struct JsonTextCheck {
    bool grammar = true;  // false: the text is not JSON
    // Why not: what breaks the grammar and at which line and column, or what would not be
    // kept and at which path.
    std::wstring reason;
};

// Reads `text` by the JSON grammar of the standard (no comments, numbers and escapes as the
// grammar writes them, no raw control character in a string; when `rootMustBeContainer`, an
// object or an array; nothing but white space after the value) and compares every value in
// it with `value`: a number written as an integer with the same integer, any other number
// with the same double, strings and member names byte for byte after their escapes (an
// escaped surrogate without its other half matches nothing), each object with exactly its
// members and each array with exactly its elements. True when the text stands for `value`
// and nothing else: read from a document, that its parse keeps everything; read from a
// rewrite, that printing kept everything.
[[nodiscard]] bool TextHoldsValue(const std::string& text, const Json::Value& value, bool rootMustBeContainer,
                                  JsonTextCheck& check);

// Builds `root` from a text that is plainly JSON, read by the grammar as TextHoldsValue reads
// it, where the parser would make the same value of it and that value holds the text exactly.
// False (`root` null) at the first thing that is not so: the parser and TextHoldsValue then
// decide, and say why. A text it takes, they would take with the same value.
[[nodiscard]] bool ReadPlainJson(const std::string& text, Json::Value& root);

// Reads and parses a document; logs its own failures. A text that is not JSON fails with the
// parse line (its reason goes to `notJson` when given); one whose parse would not keep every
// value as written is refused. `bytes` receives the file's bytes as read, so that a failed
// write can restore them.
[[nodiscard]] bool LoadJson(const std::wstring& path, const std::wstring& taskName, Json::Value& root,
                            std::string& bytes, std::wstring* notJson = nullptr);

}  // namespace kickoff
