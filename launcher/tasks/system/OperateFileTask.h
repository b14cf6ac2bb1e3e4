#pragma once

#include "tasks/model/Task.h"

#include <cstdint>
#include <string>

namespace kickoff {

// Copies, moves or deletes files and folder trees, optionally on one Windows version only.
class OperateFileTask final : public Task {
public:
    struct Settings {
        std::wstring src;
        std::wstring dst;
        std::int32_t op = 1;    // 1, 2 copy; 3, 4 move; 5 delete; 6 remove; other: nothing
        std::int32_t os = 0;    // 0: any Windows version
        std::int32_t wait = 1;  // 0: on a thread of its own
    };

    OperateFileTask(std::int32_t id, std::wstring name, Settings settings, GameFolder game)
        : Task(id, kTaskFile, std::move(name), settings.wait, std::move(game)), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs);
    Next Run() override;
    void Check(TaskCheck& check) const override;

    const Settings settings;

private:
    // What a run works on: the source, and the target of a copy or move.
    struct Plan {
        std::wstring path;
        std::wstring target;
    };
    // The steps before the operation acts: the version filter, the source resolved (it must
    // exist, whatever the operation), then by the operation the target resolved and the
    // refusals. False (logged, but for a delete without src) when the task must not act.
    [[nodiscard]] bool MakePlan(PlanSteps& steps, Plan& plan) const;
    [[nodiscard]] bool PassesOsFilter() const;
    [[nodiscard]] bool Prepare(PlanSteps& steps, Plan& plan) const;
    // What the checker can tell of a copy's or move's target before it runs: what it makes
    // there, or why it will fail.
    void ExplainTarget(TaskCheck& check, const Plan& plan) const;
    [[nodiscard]] bool RefuseProtected(const std::wstring& path) const;
    [[nodiscard]] bool RefuseTargetInsideSource(const std::wstring& path, const std::wstring& target) const;
    void Copy(const std::wstring& path, const std::wstring& target) const;
    void Move(const std::wstring& path, const std::wstring& target) const;
    void Delete(const std::wstring& path) const;
    void Remove(const std::wstring& path) const;
};

// Whether the version filter `os` lets the task run on Windows major.minor: 0 or less always,
// 1 on Windows 7 (6.1), 2 on Windows 10 and 11 (major 10), any other value never.
[[nodiscard]] bool OsFilterAllows(std::int32_t os, std::uint32_t major, std::uint32_t minor) noexcept;

}  // namespace kickoff
