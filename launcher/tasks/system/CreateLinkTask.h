#pragma once

#include "tasks/model/Task.h"

#include <string>

namespace kickoff {

// Creates a directory junction, symbolic link or hard link.
class CreateLinkTask final : public Task {
public:
    struct Settings {
        std::wstring src;           // the existing target
        std::wstring dst;           // the link to create
        std::int32_t linkType = 1;  // key type
        std::int32_t wait = 1;      // 0: on a thread of its own
    };

    CreateLinkTask(std::int32_t id, std::wstring name, Settings settings, GameFolder game)
        : Task(id, kTaskLink, std::move(name), settings.wait, std::move(game)), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs);
    Next Run() override;
    void Check(TaskCheck& check) const override;

    const Settings settings;

private:
    // The steps before the link is made: a known type, both keys set, both paths resolved and
    // the target there. False (logged) when no link is made.
    [[nodiscard]] bool MakePlan(PlanSteps& steps, std::wstring& target, std::wstring& link) const;
    [[nodiscard]] bool KnownType() const;
    [[nodiscard]] bool HasPaths() const;
};

}  // namespace kickoff
