#pragma once

#include "tasks/model/Task.h"

namespace kickoff {

// Pauses the run for a configured time.
class WaitTask final : public Task {
public:
    struct Settings {
        std::int32_t time = 0;  // milliseconds; 0 or less: no pause
    };

    WaitTask(std::int32_t id, std::wstring name, Settings settings, GameFolder game)
        : Task(id, kTaskWait, std::move(name), 1, std::move(game)), settings(settings)
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs);
    Next Run() override;
    void Check(TaskCheck& check) const override;

    const Settings settings;
};

}  // namespace kickoff
