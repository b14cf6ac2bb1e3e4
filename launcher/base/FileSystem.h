#pragma once
// File-system helpers of the file task, shared with the link task and the launcher dialog,
// and the path questions every layer asks (what is there, a path's file name and extension).
//
// The helpers report failure by their result and leave the reason in the thread's last-error
// code. CopyFiles and DeletePath go on past single files that fail: they log each one under
// the task's name, count it, and report through their result whether none failed.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kickoff {

// A path built by the walk or its visitors, and the result of GetPathFolder: a buffer of 260
// characters. A longer path is refused with ERROR_FILENAME_EXCED_RANGE, never cut (a cut
// path would name another file).
constexpr std::size_t kFilePathChars = 259;

// Called by WalkDirectory for each entry of a folder the walk does not enter (files, and the
// folders below), then once more with a null entry when the folder is finished. The target
// folder is null when the walk has none. Returning false stops the listing of this folder.
using DirectoryVisitor =
    std::function<bool(const std::wstring& folder, const std::wstring* targetFolder, const WIN32_FIND_DATAW* entry)>;

// How the walk treats a folder link (junction or symbolic link, a reparse point) in the tree.
enum class FolderLinks {
    // Walked into like a folder, unless it leads back to a folder the walk is already in:
    // that one is handed to the visitor instead, so a loop of links ends.
    Enter,
    // Handed to the visitor as an entry: what it points to is not part of the tree.
    Visit,
};

// Whether a copy reproduces the folders in which no file is copied.
enum class EmptyFolders {
    Skip,    // target folders are created only when a file is copied into them
    Create,  // every folder of the source appears at the target
};

// True for attributes (of GetFileAttributesW) of an existing folder; false for
// INVALID_FILE_ATTRIBUTES.
[[nodiscard]] constexpr bool IsFolder(DWORD attributes) noexcept
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// True for attributes of a folder link.
[[nodiscard]] constexpr bool IsFolderLink(DWORD attributes) noexcept
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Whether a file or folder is at `path`, and whether a folder is: what shlwapi's
// PathFileExistsW and PathIsDirectoryW answer, without loading shlwapi, which brings user32
// and gdi32 into every run (base/Libraries.h). As there, a drive without a medium answers
// false at once rather than asking for one; the last-error code is GetFileAttributesW's.
[[nodiscard]] bool PathExists(const std::wstring& path) noexcept;
[[nodiscard]] bool FolderExists(const std::wstring& path) noexcept;

// Where the file name of `path` begins, as PathFindFileNameW finds it: after the last '\', '/'
// or ':' that is followed by something other than a separator; `path` itself without one.
[[nodiscard]] const wchar_t* FindFileName(const wchar_t* path) noexcept;
// Where the extension of `path` begins, as PathFindExtensionW finds it: its last '.' after
// the last '\' and the last blank; the terminating zero when there is none.
[[nodiscard]] const wchar_t* FindExtension(const wchar_t* path) noexcept;

// Creates every missing folder of `path`, outermost first; '/' counts as '\' and repeated
// separators as one. True for an empty path.
[[nodiscard]] bool CreateDirectorys(const std::wstring& path);

// `path` with a trailing backslash when it is an existing folder; otherwise the part before its
// file name (a file's folder with its trailing backslash). Empty when the result would exceed
// kFilePathChars.
[[nodiscard]] std::wstring GetPathFolder(const std::wstring& path);

// Lists `folder` depth first: every subfolder is walked at once, before the next entry, with
// `targetFolder`\name as its target folder. Entries that are not walked go to the visitor;
// so do subfolders whose path (or target path) would exceed kFilePathChars. Does nothing when
// `folder` is not a folder or cannot be listed.
void WalkDirectory(const std::wstring& folder, const std::wstring* targetFolder, const DirectoryVisitor& visitor,
                   FolderLinks links);

// Copies a file to the full target name (its folder is not created), or a folder tree into
// `target`. `failCount` receives the number of files that failed; true when none did.
[[nodiscard]] bool CopyFiles(const std::wstring& source, const std::wstring& target, bool failIfExists,
                             const std::wstring& name, std::int32_t& failCount,
                             EmptyFolders emptyFolders = EmptyFolders::Skip);

// Deletes a file, or a folder with everything below it (read-only files too). A folder link
// in the tree, or `path` itself when it is one, is removed as a link: what it points to is
// never touched. `failCount` receives the number of removals that failed; true when none did.
[[nodiscard]] bool DeletePath(const std::wstring& path, const std::wstring& name, std::int32_t& failCount);

// Removes one file, one empty folder, or one folder link; false when `path` is missing, its
// attributes cannot be read or the removal fails.
[[nodiscard]] bool RemovePath(const std::wstring& path);

// True when both paths exist and name the same file or folder (same volume and file index).
[[nodiscard]] bool IsSamePath(const std::wstring& a, const std::wstring& b);

// True when `path` names the folder `folder` or lies anywhere below it; `path` need not exist.
// Compared by identity, so letter case, "." and ".." and other names of the same folder are
// seen through.
[[nodiscard]] bool ContainsPath(const std::wstring& folder, const std::wstring& path);

// True when `path` names the root of its drive or of a mounted volume.
[[nodiscard]] bool IsVolumeRoot(const std::wstring& path);

}  // namespace kickoff
