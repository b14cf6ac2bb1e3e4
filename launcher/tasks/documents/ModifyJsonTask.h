#pragma once

#include "config/TaskConfig.h"

#include <string>
#include <vector>

namespace kickoff {

// Changes values inside a JSON document by path.
class ModifyJsonTask final : public Task {
public:
    ModifyJsonTask(std::int32_t id, std::wstring name, std::wstring src, KeyValuePairs edits)
        : Task(id, kTaskJson, std::move(name), 1), src(std::move(src)), edits(std::move(edits))
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::wstring src;
    const KeyValuePairs edits;  // every other line of the section, in file order
};

}  // namespace kickoff
