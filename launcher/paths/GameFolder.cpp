/*
 * Finds the running program's folder from its module path and builds the names of the game's files
 * by appending to it. Each name is joined without adding a separator, so it relies on the
 * constructor's trailing backslash. With no folder the results are relative paths, and no method
 * checks that a file exists.
 */
#include "paths/GameFolder.h"

#include "base/FileSystem.h"

#include <windows.h>

namespace kickoff {

namespace {

constexpr wchar_t kPatchFolder[] = L"gamepatch\\";
// The association files' folder, spelled as their log lines have always shown it (the file
// system ignores the case).
constexpr wchar_t kAssociationFolder[] = L"GamePatch\\";
constexpr wchar_t kDefaultLogName[] = L"gamepatch\\Kickoff64.log";

std::wstring ModulePath()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and its length returned as MAX_PATH, so 260 counts as
    // failure.
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    return std::wstring(path, length);
}

}  // namespace

GameFolder::GameFolder(std::wstring root) : root_(std::move(root))
{
    // An empty root stays empty; a lone backslash would mean the current drive's root.
    if (!root_.empty() && root_.back() != L'\\') {
        root_ += L'\\';
    }
}

GameFolder GameFolder::OfProgram()
{
    const std::wstring path = ModulePath();
    // The program's folder: its path up to the file name (a drive root keeps its backslash).
    const std::size_t name = static_cast<std::size_t>(FindFileName(path.c_str()) - path.c_str());
    if (path.empty() || name == 0) {
        return GameFolder();
    }
    return GameFolder(path.substr(0, name));
}

std::wstring GameFolder::PatchFolder() const
{
    return root_ + kPatchFolder;
}

std::wstring GameFolder::ConfigPath() const
{
    return PatchFolder() + L"gconfig.ini";
}

std::wstring GameFolder::SkinPackagePath() const
{
    return PatchFolder() + L"Res.dat";
}

std::wstring GameFolder::LogPath() const
{
    const std::wstring modulePath = ModulePath();
    std::wstring name = modulePath.empty() ? kDefaultLogName : LogFileName(modulePath);
    // The prefix and ".log" add 14 characters, so a 246-character stem reaches 260 and falls back
    // to the default.
    if (name.size() >= MAX_PATH) {
        name = kDefaultLogName;
    }
    return root_ + name;
}

std::wstring GameFolder::AssociationRegistryPath() const
{
    return root_ + kAssociationFolder + L"reg.cfg";
}

std::wstring GameFolder::AssociationCopyPath(std::int32_t gid) const
{
    return root_ + kAssociationFolder + std::to_wstring(gid) + L".reg";
}

std::wstring GameFolder::LogFileName(const std::wstring& modulePath)
{
    const wchar_t* path = modulePath.c_str();
    const wchar_t* filePart = FindFileName(path);
    const wchar_t* extension = FindExtension(path);
    // For "D:\Game\Run.exe" the stem is "Run"; a name that starts at its extension, like ".exe",
    // has none.
    if (filePart == nullptr || extension == nullptr || filePart >= extension) {
        return kDefaultLogName;
    }
    return kPatchFolder + std::wstring(filePart, extension) + L".log";
}

}  // namespace kickoff
