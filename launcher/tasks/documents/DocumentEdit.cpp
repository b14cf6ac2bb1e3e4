/*
 * Reads, checks, plans and writes back the documents that edit tasks change. A section is first
 * split into its source line and its edits, and the checker and the plan both work on that split.
 * At the end of a run the edited text goes through one bounded write, and if that write damages
 * the file the original bytes are written back, so a caller must keep them from loading until the
 * finish.
 */
#include "tasks/documents/DocumentEdit.h"

#include "base/FileSystem.h"
#include "base/TextEncoding.h"
#include "base/WholeFile.h"
#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"
#include "paths/PathVariables.h"

#include <windows.h>

#include <climits>

namespace kickoff {

namespace {

bool WriteBytes(const std::wstring& path, const std::string& bytes, bool* truncated = nullptr)
{
    // Cleared before the size check, so a refusal there reports the file as untouched and no
    // restore follows.
    if (truncated != nullptr) {
        *truncated = false;
    }
    // The length is passed on as a signed 32-bit number, which a larger size would not fit.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    return WriteWholeFile(path, bytes.data(), static_cast<std::int32_t>(bytes.size()), truncated);
}

}  // namespace

void ExplainDocumentSection(TaskCheck& check, const DocumentSection& section)
{
    for (const auto& [key, value] : section.edits) {
        // The exact src line that named the document is no longer among the edits, so a lower-case
        // match here is a further one.
        if (_wcsicmp(key.c_str(), L"src") != 0) {
            continue;
        }
        check.OnKey(key);
        if (key == L"src") {
            check.Warn(L"A second src line is read as an edit, not as the document");
        } else {
            check.Warn(L"Only src in lower case names the document: this line is read as an edit");
        }
    }
    if (section.edits.empty()) {
        check.OnKey(std::wstring());
        check.Warn(L"No edit lines: the task edits nothing");
    }
}

bool PlanDocument(PlanSteps& steps, const DocumentSection& section, std::wstring& path)
{
    // The path is filled in by the first call, so the existence test must come second.
    return steps.ExistingPath(L"src", section.src, path) && PathExists(path);
}

DocumentSection ReadDocumentSection(const SectionReader& keys)
{
    DocumentSection section{std::wstring(), keys.Pairs()};
    for (auto it = section.edits.begin(); it != section.edits.end(); ++it) {
        if (it->first == L"src") {
            section.src = it->second;
            // The value is copied out before the erase, and the loop ends at once because the
            // erase invalidates the iterator.
            section.edits.erase(it);
            break;
        }
    }
    return section;
}

std::wstring ExpandValue(const std::wstring& value)
{
    std::wstring expanded = value;
    // A value that expansion leaves unchanged keeps its doubled backslashes, which may be
    // intended.
    if (ReplacePathVariable(expanded) && expanded != value) {
        CollapseRepeats(expanded, L'\\');
    }
    return expanded;
}

void AppendUtf8(std::string& out, std::uint32_t code)
{
    // The lead byte tells the length and each later byte carries six bits: 0x20AC becomes E2 82
    // AC. Surrogates are not filtered here, so the caller must pair them first.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool RestoreDocument(const std::wstring& taskName, const std::wstring& path, const std::string& original)
{
    // The restore's own write and logging can change the last error, and the caller still has to
    // report why the first write failed.
    const DWORD callerError = GetLastError();
    const bool restored = WriteBytes(path, original);
    Logger::Instance().Print(Error, L"%s Restore Original %s : %s, Error=%u", taskName.c_str(),
                             restored ? L"Success" : L"Fail", path.c_str(), restored ? 0u : GetLastError());
    SetLastError(callerError);
    return restored;
}

bool WriteDocument(const std::wstring& taskName, const std::wstring& path, const std::string& text,
                   const std::string& original)
{
    bool truncated = false;
    if (WriteBytes(path, text, &truncated)) {
        return true;
    }
    // Only a write that had opened the file emptied it; one refused at the open (a read-only
    // drive, a file held by another program) left the bytes as they were.
    if (truncated) {
        (void)RestoreDocument(taskName, path, original);
    }
    return false;
}

void FinishDocumentEdit(const std::wstring& taskName, const wchar_t* step, const std::wstring& path, int changes,
                        const std::string& edited, const std::string& original)
{
    // Without changes nothing is written and the step counts as a success.
    const bool written = changes == 0 || WriteDocument(taskName, path, edited, original);
    Logger::Instance().Print(Info, L"%s %s %s, Change=%d Error=%d", taskName.c_str(), step,
                             written ? L"Success" : L"Fail", changes, static_cast<int>(GetLastError()));
}

}  // namespace kickoff
