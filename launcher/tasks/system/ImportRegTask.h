#pragma once

#include "paths/PathVariables.h"
#include "tasks/model/Task.h"

#include <string>

namespace kickoff {

// Where the rewritten copy of a registry file goes: "_rg64" inserted before the extension of
// the file name (at its end when it has none), so patch.reg gives patch_rg64.reg.
[[nodiscard]] std::wstring RegCopyPath(const std::wstring& path);

// FillRegFile, with the Error line "<task> FillReg Fail, Error=<code>: <file>, <reason>" when
// the file must not be imported.
[[nodiscard]] bool FillRegFileLogged(const std::wstring& taskName, const std::wstring& file,
                                     const std::wstring& replacement, wchar_t separator, FilledRegFile& filled);

// The file to import: `file` itself when nothing was filled in, else the filled-in copy
// written to copyPath. Empty, with the same Error line, when the copy cannot be written:
// imported unfilled, the file would write the placeholders' own text into the values.
[[nodiscard]] std::wstring RegFileToImport(const std::wstring& taskName, const std::wstring& file,
                                           const FilledRegFile& filled, const std::wstring& copyPath);

// Imports a game's .reg file after rewriting its path placeholders.
class ImportRegTask final : public Task {
public:
    struct Settings {
        std::wstring src;
        wchar_t delimiter = L'\\';  // path separator written into the file; 0 for none
    };

    ImportRegTask(std::int32_t id, std::wstring name, Settings settings, GameFolder game)
        : Task(id, kTaskReg, std::move(name), 1, std::move(game)), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs);
    Next Run() override;
    void Check(TaskCheck& check) const override;

    const Settings settings;

private:
    // The steps before the filled-in file is written and imported: src resolved, there, and
    // its placeholders filled in in memory.
    [[nodiscard]] bool MakePlan(PlanSteps& steps, std::wstring& path, FilledRegFile& filled) const;
};

}  // namespace kickoff
