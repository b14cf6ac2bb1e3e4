#pragma once

#include "config/Task.h"

#include <string>
#include <vector>

namespace kickoff {

// Imports the registry files of associated games.
class ImportAssociateGamesRegTask final : public Task {
public:
    ImportAssociateGamesRegTask(std::int32_t id, std::wstring name, std::wstring assGids)
        : Task(id, kTaskAssReg, std::move(name), 1), assGids(std::move(assGids))
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::wstring assGids;  // comma-separated game ids, as read (not trimmed)
};

}  // namespace kickoff
