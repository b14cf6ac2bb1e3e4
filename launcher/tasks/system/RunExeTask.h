#pragma once

#include "config/Task.h"

#include <string>
#include <vector>

namespace kickoff {

// Starts one of the game's programs.
class RunExeTask final : public Task {
public:
    RunExeTask(std::int32_t id, std::wstring name, std::wstring exe, std::wstring param, std::int32_t show,
               bool waitProcessExit)
        : Task(id, kTaskRun, std::move(name), 1), exe(std::move(exe)), param(std::move(param)), show(show),
          waitProcessExit(waitProcessExit)
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::wstring exe;
    const std::wstring param;
    const std::int32_t show;  // ShowWindow command
    const bool waitProcessExit;
};

}  // namespace kickoff
