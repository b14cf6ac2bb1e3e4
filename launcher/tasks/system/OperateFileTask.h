#pragma once

#include "config/Task.h"

#include <string>

namespace kickoff {

// Copies, moves or deletes files and folder trees.
class OperateFileTask final : public Task {
public:
    struct Settings {
        std::wstring src;
        std::wstring dst;
        std::int32_t op = 1;
        std::int32_t os = 0;    // 0: any Windows version
        std::int32_t wait = 1;  // 0: on a thread of its own
    };

    OperateFileTask(std::int32_t id, std::wstring name, Settings settings)
        : Task(id, kTaskFile, std::move(name), settings.wait), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys);
    int Run(std::int32_t* continueRun) override;

    const Settings settings;
};

}  // namespace kickoff
