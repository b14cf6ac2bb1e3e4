#pragma once

#include "config/Task.h"

#include <string>

namespace kickoff {

// Starts one of the game's programs.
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
    int Run(std::int32_t* continueRun) override;

    const Settings settings;
};

}  // namespace kickoff
