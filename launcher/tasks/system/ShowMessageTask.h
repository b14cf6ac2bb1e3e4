#pragma once

#include "config/Task.h"

#include <string>

namespace kickoff {

// Shows a message box; its continue value decides whether the run goes on afterwards. The
// only task type that can stop the run.
class ShowMessageTask final : public Task {
public:
    ShowMessageTask(std::int32_t id, std::wstring name, std::wstring title, std::wstring txt,
                    std::int32_t continueValue)
        : Task(id, kTaskMsg, std::move(name), 1), title(std::move(title)), txt(std::move(txt)),
          continueValue(continueValue)
    {
    }

    int Run(std::int32_t* continueRun) override;

    const std::wstring title;
    const std::wstring txt;
    const std::int32_t continueValue;  // 0 stops the run after the box
};

}  // namespace kickoff
