#pragma once

#include "config/Task.h"

#include <string>
#include <vector>

namespace kickoff {

// Imports a game's .reg file after rewriting its path placeholders.
class ImportRegTask final : public Task {
public:
    ImportRegTask(std::int32_t id, std::wstring name, std::wstring src, wchar_t delimiter)
        : Task(id, kTaskReg, std::move(name), 1), src(std::move(src)), delimiter(delimiter)
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::wstring src;
    const wchar_t delimiter;  // path separator written into the file; 0 for none
};

}  // namespace kickoff
