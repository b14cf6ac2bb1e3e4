#pragma once

#include "config/TaskConfig.h"

#include <string>
#include <vector>

namespace kickoff {

// Changes elements and attributes inside an XML document by path.
class ModifyXmlTask final : public Task {
public:
    ModifyXmlTask(std::int32_t id, std::wstring name, std::wstring src, KeyValuePairs edits)
        : Task(id, kTaskXml, std::move(name), 1), src(std::move(src)), edits(std::move(edits))
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::wstring src;
    const KeyValuePairs edits;  // every other line of the section, in file order
};

}  // namespace kickoff
