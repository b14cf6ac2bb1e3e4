#pragma once

#include "tasks/model/Task.h"

#include <string>

namespace kickoff {

// The launch arguments of the launcher's own command line that belong to run task `id`: the
// --bapos text when [main] addbrightadpos lists the id, then, after one blank, the --transmit
// text when [main] transmit lists it. Empty when neither applies.
[[nodiscard]] std::wstring LaunchArguments(std::int32_t id);

// The parameters of run task `id`: `param`, one blank and its launch arguments (either alone
// when the other is empty).
[[nodiscard]] std::wstring BuildRunParam(std::int32_t id, const std::wstring& param);

// Starts one of the game's programs, batch files or scripts, optionally waiting for its end.
class RunExeTask final : public Task {
public:
    struct Settings {
        std::wstring exe;
        std::wstring param;
        std::int32_t show = 1;  // ShowWindow command
        bool waitProcessExit = false;
    };

    RunExeTask(std::int32_t id, std::wstring name, Settings settings)
        : Task(id, kTaskRun, std::move(name), 1), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys);
    Next Run() override;
    void Check(TaskCheck& check) const override;

    const Settings settings;
};

}  // namespace kickoff
