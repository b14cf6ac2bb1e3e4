#pragma once
// Steps the INI, JSON and XML edit tasks share.

#include "config/Task.h"

#include <string>

namespace kickoff {

// Resolves the task's document path (GetPath) and checks that the file exists; logs
// "Get Path Fail" or "File Not Exist" with the task's name when not.
[[nodiscard]] bool ResolveDocument(const Task& task, const std::wstring& src, std::wstring& path);

// A value with its path variables expanded; separators collapsed when something was
// expanded. A variable that cannot be expanded (already logged) leaves the value as the
// expansion left it.
[[nodiscard]] std::wstring ExpandValue(const std::wstring& value);

// Writes the edited document in place. When that fails, the document's original bytes are
// written back, so a failed edit never leaves the game's file empty or cut short; the restore
// is logged. The result is the write's, with its error code left as the last error.
[[nodiscard]] bool WriteDocument(const Task& task, const std::wstring& path, const std::string& text,
                                 const std::string& original);

}  // namespace kickoff
