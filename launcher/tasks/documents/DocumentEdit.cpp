#include "tasks/documents/DocumentEdit.h"

#include "base/TextEncoding.h"
#include "base/WholeFile.h"
#include "config/SectionReader.h"
#include "core/Logger.h"
#include "paths/PathVariables.h"

#include <windows.h>
#include <shlwapi.h>

#include <climits>

namespace kickoff {

namespace {

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    return WriteWholeFile(path, bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

}  // namespace

DocumentSection ReadDocumentSection(const SectionReader& keys)
{
    DocumentSection section{std::wstring(), keys.Pairs()};
    for (auto it = section.edits.begin(); it != section.edits.end(); ++it) {
        if (it->first == L"src") {
            section.src = it->second;
            section.edits.erase(it);
            break;
        }
    }
    return section;
}

bool ResolveDocument(const std::wstring& taskName, const std::wstring& src, std::wstring& path)
{
    path = src;
    if (!GetPath(path)) {
        Logger::Instance().Print(Error, L"%s Get Path Fail : %s", taskName.c_str(), path.c_str());
        return false;
    }
    if (!PathFileExistsW(path.c_str())) {
        Logger::Instance().Print(Error, L"%s File Not Exist: %s", taskName.c_str(), path.c_str());
        return false;
    }
    return true;
}

std::wstring ExpandValue(const std::wstring& value)
{
    std::wstring expanded = value;
    if (ReplacePathVariable(expanded) && expanded != value) {
        CollapseRepeats(expanded, L'\\');
    }
    return expanded;
}

bool WriteDocument(const std::wstring& taskName, const std::wstring& path, const std::string& text, const std::string& original)
{
    if (WriteBytes(path, text)) {
        return true;
    }
    // The write may have truncated the file already: put the original bytes back.
    const DWORD writeError = GetLastError();
    const bool restored = WriteBytes(path, original);
    Logger::Instance().Print(Error, L"%s Restore Original %s : %s, Error=%u", taskName.c_str(),
                             restored ? L"Success" : L"Fail", path.c_str(), restored ? 0u : GetLastError());
    SetLastError(writeError);
    return false;
}

}  // namespace kickoff
