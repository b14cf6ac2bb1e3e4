#pragma once

#include "tasks/model/Task.h"

#include <string>

namespace kickoff {

// The launch arguments of the launcher's own command line that belong to run task `id`: the
// --bapos text when [main] addbrightadpos lists the id, then, after one blank, the --transmit
// text when [main] transmit lists it. Empty when neither applies.
[[nodiscard]] std::wstring LaunchArguments(std::int32_t id, const TaskInputs& inputs);

// A program's parameters: `param`, one blank and the task's launch arguments (either alone
// when the other is empty).
[[nodiscard]] std::wstring BuildRunParam(const std::wstring& param, const std::wstring& launchArguments);

// Starts one of the game's programs, batch files or scripts, optionally waiting for its end.
class RunExeTask final : public Task {
public:
    struct Settings {
        std::wstring exe;
        std::wstring param;
        std::int32_t show = 1;  // ShowWindow command
        bool waitProcessExit = false;
        // Not a key: what LaunchArguments gives the task's id at this launch.
        std::wstring launchArguments = {};
    };

    RunExeTask(std::int32_t id, std::wstring name, Settings settings, GameFolder game)
        : Task(id, kTaskRun, std::move(name), 1, std::move(game)), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs);
    Next Run() override;
    void Check(TaskCheck& check) const override;

    const Settings settings;
};

}  // namespace kickoff
