#pragma once

#include "config/Task.h"

namespace kickoff {

// Pauses the run for a configured time.
class WaitTask final : public Task {
public:
    WaitTask(std::int32_t id, std::wstring name, std::int32_t time)
        : Task(id, kTaskWait, std::move(name), 1), time(time)
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::int32_t time;  // milliseconds; 0 or less: no pause
};

}  // namespace kickoff
