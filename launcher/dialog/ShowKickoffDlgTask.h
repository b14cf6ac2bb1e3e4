#pragma once

#include "config/Task.h"

#include <string>
#include <vector>

namespace kickoff {

// Shows the skinned launcher dialog.
class ShowKickoffDlgTask final : public Task {
public:
    ShowKickoffDlgTask(std::int32_t id, std::wstring name, std::wstring configPath)
        : Task(id, kTaskDlg, std::move(name), 1), configPath(std::move(configPath))
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::wstring configPath;  // full path of gconfig.ini
};

}  // namespace kickoff
