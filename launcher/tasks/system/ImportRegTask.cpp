/*
 * Fills a .reg file's placeholders with the game's folder and imports the result; the helpers at
 * the top also serve ImportAssociateGamesRegTask. FillRegFileLogged does the filling in memory,
 * RegFileToImport then chooses between the file itself and a copy it writes, and ImportReg gets
 * the path that comes back. MakePlan holds the steps up to the filling, which Check and Run share,
 * so Check reports the same failures without writing or importing anything.
 */
#include "tasks/system/ImportRegTask.h"

#include "base/FileSystem.h"
#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"
#include "base/TextHelpers.h"
#include "paths/PathVariables.h"
#include "tasks/system/ProcessLaunch.h"

#include <windows.h>

namespace kickoff {

namespace {

// Key delimiter: 1 doubles backslashes as .reg strings need, 2 writes slashes, anything else
// keeps the separators as they are.
wchar_t DelimiterOf(std::int32_t code)
{
    switch (code) {
    case 1: return L'\\';
    case 2: return L'/';
    default: return L'\0';
    }
}

// The Error line of a registry file that is not imported. Reads the last-error code.
void LogFillRegFail(const std::wstring& taskName, const std::wstring& file, const std::wstring& reason)
{
    // Taken before the logger is touched, since a later call could change the code.
    const DWORD error = GetLastError();
    Logger::Instance().Print(Error, L"%s FillReg Fail, Error=%u: %s, %s", taskName.c_str(), error, file.c_str(),
                             reason.c_str());
}

}  // namespace

std::wstring RegCopyPath(const std::wstring& path)
{
    std::wstring copy = path;
    // Both pointers must come from path's own buffer, as copy has another one; their distance is
    // the index of the extension. For patch.reg it is 5, the place of the dot.
    copy.insert(static_cast<std::size_t>(FindExtension(path.c_str()) - path.c_str()), L"_rg64");
    return copy;
}

bool FillRegFileLogged(const std::wstring& taskName, const std::wstring& file, const std::wstring& replacement,
                       wchar_t separator, FilledRegFile& filled)
{
    std::wstring reason;
    if (FillRegFile(file, replacement, separator, filled, reason)) {
        return true;
    }
    LogFillRegFail(taskName, file, reason);
    return false;
}

std::wstring RegFileToImport(const std::wstring& taskName, const std::wstring& file, const FilledRegFile& filled,
                             const std::wstring& copyPath)
{
    // With nothing replaced no copy is written, and copyPath is left untouched.
    if (filled.replaced == 0) {
        return file;
    }
    std::wstring reason;
    if (!WriteFilledRegFile(filled, copyPath, reason)) {
        LogFillRegFail(taskName, file, reason);
        // The empty path is the only sign of failure, so callers test for it before they import.
        return {};
    }
    return copyPath;
}

std::shared_ptr<Task> ImportRegTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<ImportRegTask>(id, keys.section(),
                                           Settings{keys.Trimmed(L"src"), DelimiterOf(keys.Int(L"delimiter", 1))}, inputs.game);
}

bool ImportRegTask::MakePlan(PlanSteps& steps, std::wstring& path, FilledRegFile& filled) const
{
    if (!steps.ExistingPath(L"src", settings.src, path)) {
        return false;
    }
    // The game's folder, without its trailing backslash.
    std::wstring replacement = game.Root();
    if (!replacement.empty()) {
        replacement.pop_back();
    }
    if (!FillRegFileLogged(name, path, replacement, settings.delimiter, filled)) {
        return false;
    }
    // The note names the copy, so it is left out when nothing was replaced: the file itself is
    // imported then.
    if (steps.Explains() && filled.replaced != 0) {
        steps.Note(FormatText(L"%u placeholders filled in: imports %s", static_cast<unsigned>(filled.replaced),
                              RegCopyPath(path).c_str()));
    }
    return true;
}

void ImportRegTask::Check(TaskCheck& check) const
{
    std::wstring path;
    FilledRegFile filled;
    (void)MakePlan(check, path, filled);
}

Next ImportRegTask::Run()
{
    RunSteps steps(*this);
    std::wstring path;
    FilledRegFile filled;
    if (!MakePlan(steps, path, filled)) {
        return Next::Go;
    }
    const std::wstring importPath = RegFileToImport(name, path, filled, RegCopyPath(path));
    // RegFileToImport has logged the reason already.
    if (importPath.empty()) {
        return Next::Go;
    }
    const bool ok = ImportReg(importPath);
    Logger::Instance().Print(Info, L"%s ImportReg %s, Error=%u: %s", name.c_str(), ok ? L"Success" : L"Fail",
                             GetLastError(), importPath.c_str());
    return Next::Go;
}

}  // namespace kickoff
