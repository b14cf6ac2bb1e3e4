#pragma once

#include "config/Task.h"

#include <string>
#include <vector>

namespace kickoff {

// Runs a command through cmd.exe.
class RunShellTask final : public Task {
public:
    RunShellTask(std::int32_t id, std::wstring name, std::wstring run, std::int32_t show)
        : Task(id, kTaskShell, std::move(name), 1), run(std::move(run)), show(show)
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::wstring run;
    const std::int32_t show;
};

}  // namespace kickoff
