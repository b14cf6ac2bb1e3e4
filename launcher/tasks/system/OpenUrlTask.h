#pragma once

#include "tasks/model/Task.h"

#include <string>

namespace kickoff {

// Opens a web address.
class OpenUrlTask final : public Task {
public:
    struct Settings {
        std::wstring exe;
        std::wstring param;
    };

    OpenUrlTask(std::int32_t id, std::wstring name, Settings settings, GameFolder game)
        : Task(id, kTaskUrl, std::move(name), 1, std::move(game)), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs);
    Next Run() override;
    void Check(TaskCheck& check) const override;

    const Settings settings;

private:
    // What the shell is given: the quoted program (with its folder) resolved from exe, or,
    // without exe, param for its default handler. False (logged by the path steps, else with
    // the last-error code) when nothing is opened.
    struct Plan {
        std::wstring file;
        std::wstring parameters;
        std::wstring folder;
    };
    [[nodiscard]] bool MakePlan(PlanSteps& steps, Plan& plan) const;
};

}  // namespace kickoff
