#pragma once

#include "tasks/model/Task.h"

#include <string>

namespace kickoff {

// Where the rewritten copy of a registry file goes: "_rg64" inserted before the extension of
// the file name (at its end when it has none), so patch.reg gives patch_rg64.reg.
[[nodiscard]] std::wstring RegCopyPath(const std::wstring& path);

// The Error line of a registry file that is not imported because its placeholders cannot be
// filled in: "<task> FillReg Fail, Error=<code>: <file>, <reason>". Reads the last-error code.
void LogFillRegFail(const std::wstring& taskName, const std::wstring& file, const std::wstring& reason);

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
    // The steps before the file is filled in and imported: src resolved, and there.
    [[nodiscard]] bool MakePlan(PlanSteps& steps, std::wstring& path) const;
};

}  // namespace kickoff
