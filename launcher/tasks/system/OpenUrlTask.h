#pragma once

#include "config/Task.h"

#include <string>
#include <vector>

namespace kickoff {

// Opens a web address.
class OpenUrlTask final : public Task {
public:
    OpenUrlTask(std::int32_t id, std::wstring name, std::wstring exe, std::wstring param)
        : Task(id, kTaskUrl, std::move(name), 1), exe(std::move(exe)), param(std::move(param))
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::wstring exe;
    const std::wstring param;
};

}  // namespace kickoff
