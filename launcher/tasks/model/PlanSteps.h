#pragma once
// A task's plan: the steps from its keys to what it will do (paths resolved, sources found,
// documents loaded and edited in memory), written once and taken both by Run, which then
// acts, and by the configuration checker, which explains them and stops. The steps that
// differ between the two go through PlanSteps: the run's resolve against the disk as it is
// and explain nothing; the checker's (TaskCheck) also accept what an earlier task of the list
// makes and note each step.

#include "paths/GameFolder.h"

#include <string>

namespace kickoff {

class Task;

class PlanSteps {
public:
    virtual ~PlanSteps() = default;

    // `value` of `key` resolved as the launcher resolves a configured path (GetPath against the
    // game's folder); the launcher's "<task> Get Path Fail : <path>" line when it cannot be.
    [[nodiscard]] virtual bool Path(const wchar_t* key, const std::wstring& value, std::wstring& path) = 0;
    // Whether something is at `path` of `key` when the task comes to run: the launcher's
    // "<task> File Not Exist: <path>" line when nothing is.
    [[nodiscard]] virtual bool Exists(const wchar_t* key, const std::wstring& path) = 0;
    // Path, then Exists.
    [[nodiscard]] virtual bool ExistingPath(const wchar_t* key, const std::wstring& value, std::wstring& path)
    {
        return Path(key, value, path) && Exists(key, path);
    }

    // Whether the steps are explained: a plan builds its notes only then.
    [[nodiscard]] virtual bool Explains() const noexcept { return false; }
    // What follows is about `key`.
    virtual void OnKey(std::wstring /*key*/) {}
    // Explains a step; warns of one that is likely a mistake (the launcher goes on quietly).
    virtual void Note(std::wstring /*message*/) {}
    virtual void Warn(std::wstring /*message*/) {}
    // What the task puts at `path` when it runs: the path itself, and below it what is below
    // `source` now (empty: `path` alone). Later tasks of the list find it there.
    virtual void Makes(const std::wstring& /*path*/, const std::wstring& /*source*/) {}
};

// The launcher's own steps for one task.
class RunSteps final : public PlanSteps {
public:
    explicit RunSteps(const Task& task) noexcept : task_(task) {}

    [[nodiscard]] bool Path(const wchar_t* key, const std::wstring& value, std::wstring& path) override;
    [[nodiscard]] bool Exists(const wchar_t* key, const std::wstring& path) override;

private:
    const Task& task_;
};

}  // namespace kickoff
