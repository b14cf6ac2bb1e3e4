#pragma once

#include "tasks/model/Task.h"

#include <string>

namespace kickoff {

// Shows the skinned launcher dialog.
class ShowKickoffDlgTask final : public Task {
public:
    struct Settings {
        std::wstring configPath;  // full path of gconfig.ini, whose dialog keys the task reads
    };

    ShowKickoffDlgTask(std::int32_t id, std::wstring name, Settings settings, GameFolder game)
        : Task(id, kTaskDlg, std::move(name), 1, std::move(game)), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs);
    Next Run() override;
    void Check(TaskCheck& check) const override;

    const Settings settings;
};

}  // namespace kickoff
