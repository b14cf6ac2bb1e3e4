#include "base/FileSystem.h"

#include "base/Handles.h"
#include "base/TextEncoding.h"
#include "base/TextHelpers.h"
#include "base/Logger.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <vector>

namespace kickoff {

namespace {

// Attributes that are cleared before a file is deleted.
constexpr DWORD kAttributesToReset = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool IsDotEntry(const wchar_t* name) noexcept
{
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// folder\name, with no second separator after a folder that ends in one (a drive root).
std::wstring Join(const std::wstring& folder, const wchar_t* name)
{
    std::wstring path = folder;
    if (path.empty() || path.back() != L'\\') {
        path += L'\\';
    }
    path += name;
    return path;
}

// Join, refused when the result would not fit kFilePathChars characters.
bool JoinFits(const std::wstring& folder, const wchar_t* name, std::wstring& path)
{
    const std::size_t length = folder.size() + 1 + std::wcslen(name);
    if (length > kFilePathChars) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    path = Join(folder, name);
    return true;
}

bool ReadIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info)
{
    // No access rights asked: a file that another program holds open can still be compared.
    UniqueFile file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && GetFileInformationByHandle(file.get(), &info);
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) noexcept
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// The absolute form of `path` with "." and ".." resolved as text; `path` itself when that fails.
std::wstring FullPath(const std::wstring& path)
{
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return path;
    }
    full.resize(length);
    return full;
}

// The folder that holds `path` ("D:\a" for "D:\a\b", "D:\" for "D:\a"); empty at a root.
std::wstring ParentOf(std::wstring path)
{
    while (path.size() > 3 && path.back() == L'\\') {
        path.pop_back();
    }
    const std::size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) {
        return {};
    }
    std::wstring parent = path.substr(0, slash);
    if (parent.size() == 2 && parent[1] == L':') {
        parent += L'\\';
    }
    return parent == path ? std::wstring() : parent;
}

// Removing a folder link must never reach the folder it points to. Windows removes the link
// itself; Wine removes the target instead when that is empty. Holding the target open without
// delete sharing makes such a removal fail rather than succeed on the wrong folder.
bool RemoveFolderLink(const std::wstring& path)
{
    UniqueFile target(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return RemoveDirectoryW(path.c_str()) != FALSE;
}

class Walk {
public:
    Walk(const DirectoryVisitor& visitor, FolderLinks links) : visitor_(visitor), links_(links) {}

    void Folder(const std::wstring& folder, const std::wstring* targetFolder)
    {
        if (!IsFolder(GetFileAttributesW(folder.c_str()))) {
            return;
        }
        if (folder.size() > kFilePathChars) {
            return;
        }
        const std::wstring pattern = Join(folder, L"*.*");
        WIN32_FIND_DATAW entry{};
        UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH));
        if (!find) {
            return;
        }
        chain_.push_back(folder);
        do {
            if (IsDotEntry(entry.cFileName)) {
                continue;
            }
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && Enter(folder, targetFolder, entry)) {
                continue;
            }
            if (!visitor_(folder, targetFolder, &entry)) {
                break;
            }
        } while (FindNextFileW(find.get(), &entry));
        chain_.pop_back();
        // The listing is closed first: the visitor may remove the folder.
        find.reset();
        (void)visitor_(folder, targetFolder, nullptr);
    }

private:
    // Walks a subfolder; false when it is left to the visitor.
    bool Enter(const std::wstring& folder, const std::wstring* targetFolder, const WIN32_FIND_DATAW& entry)
    {
        std::wstring subfolder;
        std::wstring subtarget;
        if (!JoinFits(folder, entry.cFileName, subfolder) ||
            (targetFolder != nullptr && !JoinFits(*targetFolder, entry.cFileName, subtarget))) {
            return false;
        }
        if (IsFolderLink(entry.dwFileAttributes)) {
            if (links_ == FolderLinks::Visit) {
                return false;
            }
            // A link back to a folder the walk is in would walk the same folders for ever.
            for (const std::wstring& open : chain_) {
                if (IsSamePath(subfolder, open)) {
                    return false;
                }
            }
        }
        Folder(subfolder, targetFolder != nullptr ? &subtarget : nullptr);
        return true;
    }

    const DirectoryVisitor& visitor_;
    const FolderLinks links_;
    std::vector<std::wstring> chain_;  // the folders being listed, outermost first
};

}  // namespace

bool CreateDirectorys(const std::wstring& path)
{
    std::wstring normalized = path;
    std::replace(normalized.begin(), normalized.end(), L'/', L'\\');
    CollapseRepeats(normalized, L'\\');
    std::wstring prefix;
    bool first = true;
    for (const std::wstring& piece : SplitText(normalized, L'\\')) {
        if (!first) {
            prefix += L'\\';
        }
        first = false;
        prefix += piece;
        if (IsFolder(GetFileAttributesW(prefix.c_str()))) {
            continue;
        }
        if (!CreateDirectoryW(prefix.c_str(), nullptr)) {
            // Another task on its own thread may have created the same folder in between.
            const DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS || !IsFolder(GetFileAttributesW(prefix.c_str()))) {
                SetLastError(error);
                return false;
            }
        }
    }
    return true;
}

namespace {

// GetFileAttributesW without the system's "insert a disk" question for a drive that has no
// medium; the last-error code is the call's. The thread's own error mode: the process's
// would reach every other thread meanwhile (and costs a round trip to the Wine server).
DWORD QuietAttributes(const std::wstring& path) noexcept
{
    DWORD previous = 0;
    const bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous) != FALSE;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const DWORD error = GetLastError();
    if (quiet) {
        SetThreadErrorMode(previous, nullptr);
    }
    SetLastError(error);
    return attributes;
}

}  // namespace

bool PathExists(const std::wstring& path) noexcept
{
    return QuietAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool FolderExists(const std::wstring& path) noexcept
{
    return IsFolder(QuietAttributes(path));
}

const wchar_t* FindFileName(const wchar_t* path) noexcept
{
    const wchar_t* name = path;
    for (const wchar_t* c = path; c != nullptr && *c != L'\0'; ++c) {
        if ((*c == L'\\' || *c == L'/' || *c == L':') && c[1] != L'\0' && c[1] != L'\\' && c[1] != L'/') {
            name = c + 1;
        }
    }
    return name;
}

const wchar_t* FindExtension(const wchar_t* path) noexcept
{
    const wchar_t* dot = nullptr;
    const wchar_t* c = path;
    for (; c != nullptr && *c != L'\0'; ++c) {
        if (*c == L'\\' || *c == L' ') {
            dot = nullptr;
        } else if (*c == L'.') {
            dot = c;
        }
    }
    return dot != nullptr ? dot : c;
}

std::wstring GetPathFolder(const std::wstring& path)
{
    std::wstring folder;
    if (IsFolder(GetFileAttributesW(path.c_str()))) {
        folder = path;
        if (folder.empty() || folder.back() != L'\\') {
            folder += L'\\';
        }
    } else {
        folder = path.substr(0, static_cast<std::size_t>(FindFileName(path.c_str()) - path.c_str()));
    }
    if (folder.size() > kFilePathChars) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return {};
    }
    return folder;
}

void WalkDirectory(const std::wstring& folder, const std::wstring* targetFolder, const DirectoryVisitor& visitor,
                   FolderLinks links)
{
    Walk(visitor, links).Folder(folder, targetFolder);
}

bool CopyFiles(const std::wstring& source, const std::wstring& target, bool failIfExists, const std::wstring& name,
               std::int32_t& failCount, EmptyFolders emptyFolders)
{
    Logger& log = Logger::Instance();
    failCount = 0;
    if (!IsFolder(GetFileAttributesW(source.c_str()))) {
        const bool copied = CopyFileW(source.c_str(), target.c_str(), failIfExists) != FALSE;
        failCount = copied ? 0 : 1;
        return copied;
    }
    if (source.size() > kFilePathChars || target.size() > kFilePathChars) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        failCount = 1;
        return false;
    }
    if (!CreateDirectorys(target)) {
        log.Print(Info, L"%s CreateDirectorys %s, Error=%u : %s", name.c_str(), L"Fail", GetLastError(),
                  target.c_str());
        return false;
    }
    if (IsSamePath(source, target)) {
        log.Print(Info, L"%s CopyFile IsSamePath : %s->%s", name.c_str(), source.c_str(), target.c_str());
        return true;
    }

    // The target folder last known to exist: the files of one folder come one after another,
    // so its folders are looked for once per folder rather than once per file.
    std::wstring createdFolder;
    const auto createTargetFolder = [&](const std::wstring& folder) {
        if (folder == createdFolder) {
            return true;
        }
        if (!CreateDirectorys(folder)) {
            log.Print(Error, L"%s CreateDirectorys Fail, Error=%u : %s", name.c_str(), GetLastError(), folder.c_str());
            return false;
        }
        createdFolder = folder;
        return true;
    };
    const DirectoryVisitor copyVisitor = [&](const std::wstring& folder, const std::wstring* targetFolder,
                                             const WIN32_FIND_DATAW* entry) {
        if (targetFolder == nullptr) {
            return true;
        }
        if (entry == nullptr) {
            // A move must not lose the folders that hold no file.
            if (emptyFolders == EmptyFolders::Create && !createTargetFolder(*targetFolder)) {
                ++failCount;
            }
            return true;
        }
        std::wstring from;
        std::wstring to;
        if (!JoinFits(folder, entry->cFileName, from) || !JoinFits(*targetFolder, entry->cFileName, to)) {
            // Too long to name here: not copied and counted, never cut into another name.
            const DWORD error = GetLastError();
            ++failCount;
            log.Print(Error, L"%s CopyFile %s, Error=%u : %s->%s", name.c_str(), L"Fail", error,
                      Join(folder, entry->cFileName).c_str(), Join(*targetFolder, entry->cFileName).c_str());
            return true;
        }
        if ((entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // A folder the walk leaves to the visitor here is a link back into the walk.
            SetLastError(ERROR_CANT_RESOLVE_FILENAME);
            ++failCount;
            log.Print(Error, L"%s CopyFile %s, Error=%u : %s->%s", name.c_str(), L"Fail", GetLastError(), from.c_str(),
                      to.c_str());
            return true;
        }
        (void)createTargetFolder(*targetFolder);  // logged; the copy below fails and is counted
        if (!CopyFileW(from.c_str(), to.c_str(), failIfExists)) {
            ++failCount;
            log.Print(Error, L"%s CopyFile %s, Error=%u : %s->%s", name.c_str(), L"Fail", GetLastError(), from.c_str(),
                      to.c_str());
        }
        return true;
    };
    WalkDirectory(source, &target, copyVisitor, FolderLinks::Enter);
    return failCount == 0;
}

bool DeletePath(const std::wstring& path, const std::wstring& name, std::int32_t& failCount)
{
    Logger& log = Logger::Instance();
    failCount = 0;
    const auto removeFolder = [&](const std::wstring& folder, bool resetAttributes) {
        // A link's attributes are not reset: on some systems that would reach its target.
        if (resetAttributes) {
            SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        if (!RemovePath(folder)) {
            ++failCount;
            log.Print(Info, L"%s RemoveDirectory %s, Error=%u : %s", name.c_str(), L"Fail", GetLastError(),
                      folder.c_str());
        }
    };

    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (!IsFolder(attributes)) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        const bool removed = RemovePath(path);
        if (!removed) {
            log.Print(Error, L"%s DeleteFile %s, Error=%u : %s", name.c_str(), L"Fail", GetLastError(), path.c_str());
        }
        failCount = removed ? 0 : 1;
        return removed;
    }
    if (IsFolderLink(attributes)) {
        removeFolder(path, false);
        return failCount == 0;
    }
    if (path.size() > kFilePathChars) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        ++failCount;
        log.Print(Info, L"%s RemoveDirectory %s, Error=%u : %s", name.c_str(), L"Fail", GetLastError(), path.c_str());
        return false;
    }

    const DirectoryVisitor deleteVisitor = [&](const std::wstring& folder, const std::wstring*,
                                               const WIN32_FIND_DATAW* entry) {
        if (entry == nullptr) {
            removeFolder(folder, true);
            return true;
        }
        const bool isFolder = (entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        std::wstring file;
        if (!JoinFits(folder, entry->cFileName, file)) {
            // Too long to name here: left in place and counted, never cut into another name.
            const DWORD error = GetLastError();
            ++failCount;
            if (isFolder) {
                log.Print(Info, L"%s RemoveDirectory %s, Error=%u : %s", name.c_str(), L"Fail", error,
                          Join(folder, entry->cFileName).c_str());
            } else {
                log.Print(Error, L"%s DeleteFile %s, Error=%u : %s", name.c_str(), L"Fail", error,
                          Join(folder, entry->cFileName).c_str());
            }
            return true;
        }
        if (isFolder) {
            removeFolder(file, !IsFolderLink(entry->dwFileAttributes));
            return true;
        }
        // Read-only, hidden and system files can go too. The listing tells which files need
        // their attributes reset and that the entry is a file: two calls fewer per file.
        if ((entry->dwFileAttributes & kAttributesToReset) != 0) {
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        if (!DeleteFileW(file.c_str())) {
            ++failCount;
            log.Print(Error, L"%s DeleteFile %s, Error=%u : %s", name.c_str(), L"Fail", GetLastError(), file.c_str());
        }
        return true;
    };
    WalkDirectory(path, nullptr, deleteVisitor, FolderLinks::Visit);
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        removeFolder(path, true);
    }
    return failCount == 0;
}

bool RemovePath(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    if (IsFolderLink(data.dwFileAttributes)) {
        return RemoveFolderLink(path);
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return RemoveDirectoryW(path.c_str()) != FALSE;
    }
    return DeleteFileW(path.c_str()) != FALSE;
}

bool IsSamePath(const std::wstring& a, const std::wstring& b)
{
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return ReadIdentity(a, first) && ReadIdentity(b, second) && SameIdentity(first, second);
}

bool ContainsPath(const std::wstring& folder, const std::wstring& path)
{
    BY_HANDLE_FILE_INFORMATION folderIdentity{};
    if (!ReadIdentity(folder, folderIdentity)) {
        return false;
    }
    // Upwards from `path` as text, after "." and ".." are resolved: the parts that do not
    // exist yet are simply not found.
    for (std::wstring current = FullPath(path); !current.empty(); current = ParentOf(current)) {
        BY_HANDLE_FILE_INFORMATION identity{};
        if (ReadIdentity(current, identity) && SameIdentity(identity, folderIdentity)) {
            return true;
        }
    }
    return false;
}

bool IsVolumeRoot(const std::wstring& path)
{
    const std::wstring full = FullPath(path);
    if (full.size() >= 2 && full[1] == L':' && IsSamePath(path, full.substr(0, 2) + L"\\")) {
        return true;
    }
    wchar_t volume[kFilePathChars + 1] = {};
    return GetVolumePathNameW(full.c_str(), volume, kFilePathChars + 1) && IsSamePath(path, volume);
}

}  // namespace kickoff
