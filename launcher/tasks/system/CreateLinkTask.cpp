#include "tasks/system/CreateLinkTask.h"

#include "base/TextEncoding.h"
#include "base/TextHelpers.h"
#include "config/SectionReader.h"
#include "core/Logger.h"
#include "paths/PathVariables.h"
#include "tasks/system/ProcessLaunch.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>

namespace kickoff {

namespace {

// mklink runs on its own: the link is looked for this many times, with a pause after each miss.
constexpr int kLinkChecks = 50;
constexpr DWORD kLinkCheckPauseMs = 20;

// The folder a link will be in, with a trailing backslash; the link itself when it is an
// existing folder.
// replaced by GetPathFolder when the file-system helpers land
std::wstring LinkFolder(const std::wstring& link)
{
    if (PathIsDirectoryW(link.c_str())) {
        return link.back() == L'\\' ? link : link + L'\\';
    }
    return link.substr(0, link.size() - std::wstring(PathFindFileNameW(link.c_str())).size());
}

// Creates every missing folder of `path`, outermost first; false at the first that cannot be
// made, with its reason in the last-error code.
// replaced by CreateDirectorys when the file-system helpers land
bool CreateFolderChain(const std::wstring& path)
{
    std::wstring normal = path;
    std::replace(normal.begin(), normal.end(), L'/', L'\\');
    CollapseRepeats(normal, L'\\');
    std::wstring prefix;
    for (const std::wstring& piece : SplitText(normal, L'\\')) {
        prefix += prefix.empty() ? piece : L"\\" + piece;
        if (!PathIsDirectoryW(prefix.c_str()) && !CreateDirectoryW(prefix.c_str(), nullptr)) {
            return false;
        }
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

}  // namespace

std::shared_ptr<Task> CreateLinkTask::Make(std::int32_t id, const SectionReader& keys)
{
    return std::make_shared<CreateLinkTask>(
        id, keys.section(),
        Settings{keys.Trimmed(L"src"), keys.Trimmed(L"dst"), keys.Int(L"type", 1), keys.Int(L"wait", 1)});
}

int CreateLinkTask::Run(std::int32_t* /*continueRun*/)
{
    Logger& log = Logger::Instance();
    if (settings.linkType < 1 || settings.linkType > 3) {
        log.Print(Error, L"%s Unknown Link Type: %d", name.c_str(), settings.linkType);
        return 0;
    }
    if (settings.src.empty() || settings.dst.empty()) {
        log.Print(Error, L"%s Src Or Dst Is Empty", name.c_str());
        return 0;
    }
    std::wstring target = settings.src;
    if (!GetPath(target)) {
        log.Print(Error, L"%s Get Path Fail : %s", name.c_str(), target.c_str());
        return 0;
    }
    std::wstring link = settings.dst;
    if (!GetPath(link)) {
        log.Print(Error, L"%s Get Path Fail : %s", name.c_str(), link.c_str());
        return 0;
    }
    if (!PathFileExistsW(target.c_str())) {
        log.Print(Error, L"%s File Not Exist: %s", name.c_str(), target.c_str());
        return 0;
    }
    const std::wstring folder = LinkFolder(link);
    if (!PathIsDirectoryW(folder.c_str())) {
        // mklink does not make the folders it needs; it fails on its own if they still lack.
        const bool made = CreateFolderChain(folder);
        log.Print(Info, L"%s CreateDirectorys %s: %s, Error=%u", name.c_str(), made ? L"Success" : L"Fail",
                  folder.c_str(), GetLastError());
    }
    const bool ok = MakeLink(target, link, settings.linkType);
    log.Print(Info, L"%s Create %s, Error=%u", name.c_str(), ok ? L"Success" : L"Fail", GetLastError());
    if (!ok) {
        return 0;
    }
    // Give mklink a moment, so that a task after this one finds the link. What the polling
    // finds is not reported: mklink leaves an existing path as it was, and that path is found.
    for (int check = 0; check < kLinkChecks && !PathFileExistsW(link.c_str()); ++check) {
        Sleep(kLinkCheckPauseMs);
    }
    return 0;
}

}  // namespace kickoff
