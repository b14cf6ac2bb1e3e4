#pragma once
// Steps the INI, JSON and XML edit tasks share. Each takes the task's name, which begins
// every line it logs.

#include "base/Types.h"

#include <cstdint>
#include <string>

namespace kickoff {

class SectionReader;

// The json and xml sections: the first line whose key is exactly "src" names the document;
// every other line, a later "src" or "SRC" included, is an edit.
struct DocumentSection {
    std::wstring src;
    KeyValuePairs edits;  // in file order
};
[[nodiscard]] DocumentSection ReadDocumentSection(const SectionReader& keys);
// The configuration checker's view of such a section: lines that look like src but are read
// as edits, and a section without edits.
class TaskCheck;
void ExplainDocumentSection(TaskCheck& check, const DocumentSection& section);
// The first step of a json or xml task's plan: the document resolved into `path`. True when
// it is there to be loaded (not when only an earlier task of the list makes it, which the
// checker notes).
class PlanSteps;
[[nodiscard]] bool PlanDocument(PlanSteps& steps, const DocumentSection& section, std::wstring& path);

// A value with its path variables expanded; separators collapsed when something was
// expanded. A variable that cannot be expanded (already logged) leaves the value as the
// expansion left it.
[[nodiscard]] std::wstring ExpandValue(const std::wstring& value);

// Appends a Unicode code point (below 0x110000) as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t code);

// Puts a document's original bytes back in place after a write that damaged it, and logs
// the restore. The last error is left as it was before the call.
[[nodiscard]] bool RestoreDocument(const std::wstring& taskName, const std::wstring& path, const std::string& original);

// Writes the edited document in place. When that fails after the file was opened (and so
// emptied), the document's original bytes are written back, so a failed edit never leaves the
// game's file empty or cut short; the restore is logged. A file that could not be opened was
// not touched and is left alone. The result is the write's, with its error code left as the last error.
[[nodiscard]] bool WriteDocument(const std::wstring& taskName, const std::wstring& path, const std::string& text,
                                 const std::string& original);

// The end of a JSON or XML task's run: with changes, the edited text written as WriteDocument
// writes it (`edited` is not looked at without them), then the task's line
// "<task> <step> Success|Fail, Change=<changes> Error=<code>".
void FinishDocumentEdit(const std::wstring& taskName, const wchar_t* step, const std::wstring& path, int changes,
                        const std::string& edited, const std::string& original);

}  // namespace kickoff
