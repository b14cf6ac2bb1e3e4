#pragma once

#include "tasks/model/Task.h"

#include <string>

namespace kickoff {

// Shows a message box; its continue value decides whether the run goes on afterwards. The
// only task type that can stop the run.
class ShowMessageTask final : public Task {
public:
    struct Settings {
        std::wstring title;
        std::wstring txt;
        std::int32_t continueValue = 0;  // 0 stops the run after the box
    };

    ShowMessageTask(std::int32_t id, std::wstring name, Settings settings, GameFolder game)
        : Task(id, kTaskMsg, std::move(name), 1, std::move(game)), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs);
    Next Run() override;
    void Check(TaskCheck& check) const override;

    const Settings settings;
};

}  // namespace kickoff
