#pragma once

#include "config/Task.h"

#include <string>
#include <vector>

namespace kickoff {

// Edits an INI file key by key.
class ModifyIniTask final : public Task {
public:
    ModifyIniTask(std::int32_t id, std::wstring name, std::wstring src, std::vector<std::wstring> edits)
        : Task(id, kTaskIni, std::move(name), 1), src(std::move(src)), edits(std::move(edits))
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::wstring src;
    const std::vector<std::wstring> edits;  // the skv1..skv199 values in number order, as read
};

}  // namespace kickoff
