#pragma once

#include "config/Task.h"

#include <string>
#include <vector>

namespace kickoff {

// Creates a directory junction, symbolic link or hard link.
class CreateLinkTask final : public Task {
public:
    CreateLinkTask(std::int32_t id, std::wstring name, std::int32_t wait, std::wstring src, std::wstring dst,
                   std::int32_t linkType)
        : Task(id, kTaskLink, std::move(name), wait), src(std::move(src)), dst(std::move(dst)), linkType(linkType)
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::wstring src;       // the existing target
    const std::wstring dst;       // the link to create
    const std::int32_t linkType;  // key type
};

}  // namespace kickoff
