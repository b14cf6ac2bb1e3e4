/*
 * Builds folders, links and files for tests in places that plain file calls do not reach well, and
 * removes them in destructors. Links are made and removed by Unix programs started through Wine,
 * and their effect is polled for. Trees beyond the usual path limit are handled by adding a prefix
 * at each Windows call, while callers and the recursion keep plain paths.
 */
#include "FileTrees.h"

#include "TestFiles.h"
#include "base/Handles.h"
#include "base/TextEncoding.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

namespace kickoff::test {

namespace {

std::atomic<unsigned> g_counter{0};

// Wine's own exports, absent on Windows.
using UnixNameFunction = char*(CDECL*)(const wchar_t*);
using DosNameFunction = wchar_t*(CDECL*)(const char*);

// Null when the export is missing, so callers test the pointer before they call it.
template <typename Function>
Function WineExport(const char* name)
{
    const FARPROC address = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

// Empty when there is no Wine or it has no Unix name for the path; callers take that as a reason
// to do nothing.
std::string UnixName(const std::wstring& path)
{
    const auto unixName = WineExport<UnixNameFunction>("wine_get_unix_file_name");
    char* name = unixName != nullptr ? unixName(path.c_str()) : nullptr;
    if (name == nullptr) {
        return {};
    }
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Starts a Unix program. Wine gives no handle for one, so the caller watches for its effect.
bool StartUnixProgram(const char* program, const std::wstring& arguments)
{
    const auto dosName = WineExport<DosNameFunction>("wine_get_dos_file_name");
    wchar_t* exe = dosName != nullptr ? dosName(program) : nullptr;
    if (exe == nullptr) {
        return false;
    }
    // The arguments are passed on as they are, without quoting, so paths in them must not contain
    // spaces.
    std::wstring commandLine = Utf8ToWide(program) + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    UniqueProcessInfo started;
    const BOOL ok =
        CreateProcessW(exe, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, started.put());
    HeapFree(GetProcessHeap(), 0, exe);
    return ok != FALSE;
}

// Up to 500 tries with 10 ms between them, so about 5 seconds before it gives up.
bool WaitFor(bool (*condition)(const std::wstring&), const std::wstring& path)
{
    for (int i = 0; i < 500; ++i) {
        if (condition(path)) {
            return true;
        }
        Sleep(10);
    }
    return false;
}

bool Gone(const std::wstring& path)
{
    // The link itself, not its target: a link whose target is gone is still listed.
    WIN32_FIND_DATAW entry{};
    UniqueFind find(FindFirstFileW(path.c_str(), &entry));
    return !find;
}

// The prefix lifts the MAX_PATH limit but also turns off path clean-up: the path must be absolute,
// with backslashes and no "." or ".." parts. C:\a becomes \\?\C:\a.
std::wstring LongPath(const std::wstring& path)
{
    return L"\\\\?\\" + path;
}

// Empties a folder depth first, then removes it, as RemoveDirectoryW takes only empty folders.
// Failures are ignored, and a missing folder just finds nothing.
void RemoveLongPathTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry{};
    UniqueFind find(FindFirstFileW(LongPath(folder + L"\\*").c_str(), &entry));
    if (find) {
        do {
            const std::wstring name = entry.cFileName;
            // Following these two entries would lead back into this folder or up into its parent.
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            // A read-only file would otherwise refuse to be deleted.
            SetFileAttributesW(LongPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
            // Tested before the directory flag, because a folder link carries both; the other
            // order would empty the link's target.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                RemoveDirectoryW(LongPath(path).c_str());  // a link: what it points to is not ours
            } else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveLongPathTree(path);
            } else {
                DeleteFileW(LongPath(path).c_str());
            }
        } while (FindNextFileW(find.get(), &entry));
    }
    // The open search holds the folder in use, so it is closed before the folder is removed.
    find.reset();
    RemoveDirectoryW(LongPath(folder).c_str());
}

}  // namespace

DriveFolder::DriveFolder(wchar_t drive)
{
    // The process id, tick count and counter together form the name; the counter separates folders
    // made within the same tick. The trailing backslash lets file names be appended directly.
    path_ = std::wstring(1, drive) + L":\\kt-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(g_counter++) + L"\\";
    // Fails also when the folder already exists, so a constructed object has a folder of its own.
    // After the throw no destructor runs, and nothing is removed.
    if (!CreateDirectoryW(path_.c_str(), nullptr)) {
        throw std::runtime_error("cannot create " + Narrow(path_));
    }
}

DriveFolder::~DriveFolder()
{
    RemoveTree(path_);
}

UnixFolderLink::UnixFolderLink(const std::wstring& link, const std::wstring& target) : link_(link)
{
    const std::string unixLink = UnixName(link);
    const std::string unixTarget = UnixName(target);
    if (unixLink.empty() || unixTarget.empty()) {
        return;
    }
    // A successful start does not mean that ln has done its work, so the link counts as made only
    // once it can be seen.
    made_ = StartUnixProgram("/bin/ln", L"-s " + Utf8ToWide(unixTarget) + L" " + Utf8ToWide(unixLink)) &&
            WaitFor(FileExists, link);
}

UnixFolderLink::~UnixFolderLink()
{
    // The Unix name is worked out afresh from the link's path, and rm removes the link itself, not
    // its target. The -f keeps rm quiet when there is nothing to remove.
    const std::string unixLink = UnixName(link_);
    // Also when the link looks gone: Wine does not list a link whose target was removed.
    if (!unixLink.empty() && StartUnixProgram("/bin/rm", L"-f " + Utf8ToWide(unixLink))) {
        (void)WaitFor(Gone, link_);
    }
}

LongPathTree::~LongPathTree()
{
    RemoveLongPathTree(root_);
}

void LongPathTree::Write(const std::wstring& path, const std::string& bytes) const
{
    // Every folder of the path, through the long form.
    for (std::size_t slash = path.find(L'\\', 3); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
        // The search starts after the drive part: for C:\a\b\c.txt it creates C:\a, then C:\a\b,
        // and leaves the file name alone. A folder that already exists makes the call fail, which
        // is ignored; a real problem shows when the file is opened.
        CreateDirectoryW(LongPath(path.substr(0, slash)).c_str(), nullptr);
    }
    UniqueFile file(
        CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // A short write counts as a failure too, so a test does not go on with a cut-off file.
    if (!file || !WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        throw std::runtime_error("cannot write a long path");
    }
}

bool LongPathExists(const std::wstring& path)
{
    // True for folders as well as files, since only the presence of attributes is checked.
    return GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace kickoff::test
