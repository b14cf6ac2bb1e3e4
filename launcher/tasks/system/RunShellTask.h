/*
 * Declares a task that holds one command and its window state, both fixed once it is constructed.
 */
#pragma once

#include "tasks/model/Task.h"

#include <string>

namespace kickoff {

// Runs a command through cmd.exe.
class RunShellTask final : public Task {
public:
    struct Settings {
        std::wstring run;
        // The ShowWindow command for the interpreter's window; 0 is SW_HIDE.
        std::int32_t show = 0;
    };

    // The constant 1 takes the place where OperateFileTask passes its wait setting.
    RunShellTask(std::int32_t id, std::wstring name, Settings settings, GameFolder game)
        : Task(id, kTaskShell, std::move(name), 1, std::move(game)), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs);
    Next Run() override;
    void Check(TaskCheck& check) const override;

    const Settings settings;
};

}  // namespace kickoff
