#include "tasks/system/OperateFileTask.h"

#include "base/FileSystem.h"
#include "base/TextHelpers.h"
#include "tasks/model/TaskCheck.h"
#include "tasks/model/SectionReader.h"
#include "base/Logger.h"
#include "paths/PathVariables.h"

#include <windows.h>

#include <cwctype>

namespace kickoff {

namespace {

constexpr std::int32_t kOpCopy = 1;
constexpr std::int32_t kOpCopyReplace = 2;
constexpr std::int32_t kOpMove = 3;
constexpr std::int32_t kOpMoveReplace = 4;
constexpr std::int32_t kOpDelete = 5;
constexpr std::int32_t kOpRemove = 6;

constexpr std::int32_t kOsWindows7 = 1;
constexpr std::int32_t kOsWindows10 = 2;

struct OsVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
};

// The version ntdll reports, which unlike GetVersionExW does not depend on the program's
// manifest; 0.0 when the function cannot be found.
OsVersion ReadOsVersion()
{
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const FARPROC address = ntdll != nullptr ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
    if (address == nullptr) {
        return {};
    }
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(address));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (rtlGetVersion(&info) != 0) {
        return {};
    }
    return {info.dwMajorVersion, info.dwMinorVersion};
}

bool IsFolderPath(const std::wstring& path)
{
    return IsFolder(GetFileAttributesW(path.c_str()));
}

const wchar_t* Outcome(bool ok)
{
    return ok ? L"Success" : L"Fail";
}

}  // namespace

bool OsFilterAllows(std::int32_t os, std::uint32_t major, std::uint32_t minor) noexcept
{
    if (os <= 0) {
        return true;
    }
    if (os == kOsWindows7) {
        return major == 6 && minor == 1;
    }
    if (os == kOsWindows10) {
        return major == 10;
    }
    return false;
}

std::shared_ptr<Task> OperateFileTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<OperateFileTask>(id, keys.section(),
                                             Settings{keys.Trimmed(L"src"), keys.Trimmed(L"dst"), keys.Int(L"op", 1),
                                                      keys.Int(L"os", 0), keys.Int(L"wait", 1)}, inputs.game);
}

Next OperateFileTask::Run()
{
    RunSteps steps(*this);
    Plan plan;
    if (!MakePlan(steps, plan)) {
        return Next::Go;
    }
    switch (settings.op) {
    case kOpCopy:
    case kOpCopyReplace:
        Copy(plan.path, plan.target);
        break;
    case kOpMove:
    case kOpMoveReplace:
        Move(plan.path, plan.target);
        break;
    case kOpDelete:
        Delete(plan.path);
        break;
    case kOpRemove:
        Remove(plan.path);
        break;
    default:
        break;  // an unknown operation does nothing and says nothing
    }
    return Next::Go;
}

void OperateFileTask::Check(TaskCheck& check) const
{
    Plan plan;
    const bool acts = MakePlan(check, plan);
    check.OnKey(L"op");
    if (settings.op < kOpCopy || settings.op > kOpRemove) {
        if (acts) {
            check.Warn(FormatText(L"op %d is no operation: the task does nothing", settings.op));
        }
        return;
    }
    if (settings.op == kOpDelete && settings.src.empty()) {
        check.OnKey(L"src");
        check.Warn(L"src is empty: a delete without src does nothing");
        return;
    }
    if (acts && !plan.target.empty()) {
        ExplainTarget(check, plan);
    }
}

bool OperateFileTask::MakePlan(PlanSteps& steps, Plan& plan) const
{
    steps.OnKey(L"os");
    if (!PassesOsFilter()) {
        return false;
    }
    return steps.ExistingPath(L"src", settings.src, plan.path) && Prepare(steps, plan);
}

bool OperateFileTask::Prepare(PlanSteps& steps, Plan& plan) const
{
    const std::wstring& path = plan.path;
    switch (settings.op) {
    case kOpCopy:
    case kOpCopyReplace:
        return steps.Path(L"dst", settings.dst, plan.target) && !RefuseTargetInsideSource(path, plan.target);
    case kOpMove:
    case kOpMoveReplace:
        if (settings.src.empty()) {
            // An empty src names the game's own folder: moving it away is never what was meant.
            Logger::Instance().Print(Error, L"%s Refused, Move Without src : %s", name.c_str(), path.c_str());
            return false;
        }
        return steps.Path(L"dst", settings.dst, plan.target) && !RefuseProtected(path) &&
               !RefuseTargetInsideSource(path, plan.target);
    case kOpDelete:
        // An empty src would name the game's own folder: nothing is deleted, silently.
        return !settings.src.empty() && !RefuseProtected(path);
    default:
        return true;
    }
}

void OperateFileTask::ExplainTarget(TaskCheck& check, const Plan& plan) const
{
    check.OnKey(L"dst");
    const std::wstring& target = plan.target;
    // A source an earlier task makes is taken as what that task makes it from.
    std::wstring source = plan.path;
    if (const MadePath* made = PathExists(source) ? nullptr : check.MadeEarlier(source);
        made != nullptr && !made->source.empty()) {
        source = made->source + source.substr(made->path.size());
    }
    const bool sourceIsFolder = IsFolderPath(source);
    const DWORD targetAttributes = GetFileAttributesW(target.c_str());
    if (targetAttributes != INVALID_FILE_ATTRIBUTES && IsFolder(targetAttributes) != sourceIsFolder) {
        // A file is not copied into a folder of that name, nor a folder onto a file.
        check.Warn(sourceIsFolder ? L"dst names a file: the folder cannot be copied or moved onto it"
                                  : L"dst names a folder: the file cannot be copied or moved onto it (dst names the "
                                    L"file to make)");
        return;
    }
    if (!sourceIsFolder && targetAttributes == INVALID_FILE_ATTRIBUTES) {
        const std::wstring folder = target.substr(0, target.rfind(L'\\'));
        if (!IsFolderPath(folder) && check.MadeEarlier(folder) == nullptr) {
            check.Warn(L"The folder of dst does not exist: a single file's copy or move does not make it");
            return;
        }
    }
    check.Makes(target, source);
}

bool OperateFileTask::PassesOsFilter() const
{
    if (settings.os <= 0) {
        return true;
    }
    const OsVersion version = ReadOsVersion();
    Logger& log = Logger::Instance();
    if (settings.os != kOsWindows7 && settings.os != kOsWindows10) {
        log.Print(Error, L"%s Unknown os: %d", name.c_str(), settings.os);
    }
    if (OsFilterAllows(settings.os, version.major, version.minor)) {
        return true;
    }
    log.Print(Info, L"%s Stop Task: %d, os version %d.%d", name.c_str(), settings.os,
              static_cast<int>(version.major), static_cast<int>(version.minor));
    return false;
}

bool OperateFileTask::RefuseProtected(const std::wstring& path) const
{
    // A drive root, or the game's own folder or one that holds it ("." or ".." in src): a
    // deletion there would take the game, or the whole disk, with it.
    const std::wstring& gameRoot = game.Root();
    if (!IsVolumeRoot(path) && (gameRoot.empty() || !ContainsPath(path, gameRoot))) {
        return false;
    }
    Logger::Instance().Print(Error, L"%s Refused, Protected Folder : %s", name.c_str(), path.c_str());
    return true;
}

bool OperateFileTask::RefuseTargetInsideSource(const std::wstring& path, const std::wstring& target) const
{
    // A folder copied into its own subtree would walk into its own copy until the paths
    // overflow, and a move would then delete the source with the copy inside it.
    if (!IsFolderPath(path) || IsSamePath(path, target) || !ContainsPath(path, target)) {
        return false;
    }
    Logger::Instance().Print(Error, L"%s Refused, Target Inside Source : %s->%s", name.c_str(), path.c_str(),
                             target.c_str());
    return true;
}

void OperateFileTask::Copy(const std::wstring& path, const std::wstring& target) const
{
    std::int32_t failCount = 0;
    const bool ok = CopyFiles(path, target, settings.op == kOpCopy, name, failCount);
    Logger::Instance().Print(Info, L"%s CopyFiles %s, Fail Count %d, Error=%u : %s->%s", name.c_str(), Outcome(ok),
                             failCount, GetLastError(), path.c_str(), target.c_str());
}

void OperateFileTask::Move(const std::wstring& path, const std::wstring& target) const
{
    Logger& log = Logger::Instance();
    const bool isFolder = IsFolderPath(path);
    const bool sameDrive = std::towupper(path[0]) == std::towupper(target[0]);
    if (sameDrive && !(isFolder && PathExists(target))) {
        const DWORD flags = MOVEFILE_COPY_ALLOWED | (settings.op == kOpMoveReplace ? MOVEFILE_REPLACE_EXISTING : 0);
        const bool moved = MoveFileExW(path.c_str(), target.c_str(), flags) != FALSE;
        log.Print(Info, L"%s MoveFileEx %s, Error=%u : %s->%s", name.c_str(), Outcome(moved), GetLastError(),
                  path.c_str(), target.c_str());
        return;
    }
    if (IsSamePath(path, target)) {
        // Copying onto itself copies nothing; deleting the source then would lose it.
        log.Print(Error, L"%s Refused, Move Onto Itself : %s->%s", name.c_str(), path.c_str(), target.c_str());
        return;
    }
    std::int32_t failCount = 0;
    const bool copied =
        CopyFiles(path, target, settings.op == kOpMove, name, failCount, EmptyFolders::Create);
    log.Print(Info, L"%s CopyFiles %s, Fail Count %d, Error=%u : %s->%s", name.c_str(), Outcome(copied), failCount,
              GetLastError(), path.c_str(), target.c_str());
    if (!copied) {
        return;  // the source stays whole unless every file reached the target
    }
    const bool deleted = DeletePath(path, name, failCount);
    log.Print(Info, L"%s %s %s, Fail Count %d : %s", name.c_str(), isFolder ? L"Delete Directory" : L"DeleteFile",
              Outcome(deleted), failCount, path.c_str());
}

void OperateFileTask::Delete(const std::wstring& path) const
{
    const bool isFolder = IsFolderPath(path);
    std::int32_t failCount = 0;
    const bool deleted = DeletePath(path, name, failCount);
    Logger::Instance().Print(Info, L"%s %s %s, Fail Count %d : %s", name.c_str(),
                             isFolder ? L"Delete Directory" : L"DeleteFile", Outcome(deleted), failCount,
                             path.c_str());
}

void OperateFileTask::Remove(const std::wstring& path) const
{
    bool removed = true;  // a path that is already gone counts as removed
    if (PathExists(path)) {
        // A link's attributes are not reset: on some systems that would reach its target.
        if (!IsFolderLink(GetFileAttributesW(path.c_str()))) {
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        removed = RemovePath(path);
    }
    Logger::Instance().Print(Info, L"%s Remove File %s: %s, Error=%d", name.c_str(), Outcome(removed), path.c_str(),
                             static_cast<int>(GetLastError()));
}

}  // namespace kickoff
