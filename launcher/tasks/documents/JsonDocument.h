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

// Reads and strictly parses a document; logs its own failures. `bytes` receives the file's
// bytes as read, so that a failed write can restore them.
[[nodiscard]] bool LoadJson(const std::wstring& path, const std::wstring& taskName, Json::Value& root,
                            std::string& bytes);

}  // namespace kickoff
