#pragma once

#include "tasks/model/Task.h"

#include <string>
#include <vector>

namespace kickoff {

// Edits an INI file key by key.
class ModifyIniTask final : public Task {
public:
    struct Settings {
        std::wstring src;
        std::vector<std::wstring> edits;  // the skv1..skv199 values in number order, as read
        std::vector<std::int32_t> editNumbers;  // the number N of each edit's key skvN
    };

    ModifyIniTask(std::int32_t id, std::wstring name, Settings settings, GameFolder game)
        : Task(id, kTaskIni, std::move(name), 1, std::move(game)), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs);
    Next Run() override;
    void Check(TaskCheck& check) const override;
    [[nodiscard]] bool PreviewDocument(PlanSteps& steps, DocumentPreview& preview) const override;
    [[nodiscard]] bool EditsDocument() const noexcept override { return true; }

    const Settings settings;

private:
    // The run's edits of the file at `path` through the private-profile functions, its read-back
    // check and its closing line; its lines name the file `shown`. False when the file is not
    // left with every edit (it is then put back as it was).
    bool EditFile(PlanSteps& steps, const std::wstring& path, const std::wstring& shown) const;
};

}  // namespace kickoff
