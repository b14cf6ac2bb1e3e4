#pragma once

#include "tasks/model/Task.h"
#include "base/Handles.h"

#include <cstdint>

namespace kickoff {

// Task types whose first in-order task waits for the prerequisite thread: run, url, shell, dlg.
constexpr std::uint32_t kPrerequisiteWaitMask = 0x20B0;

// Whether a task of this type, run in order, first waits for the prerequisite thread (the
// first such task of the list does).
[[nodiscard]] bool WaitsForPrerequisites(std::int32_t type) noexcept;
// Whether the runner starts the task on a thread of its own.
[[nodiscard]] bool RunsOnOwnThread(const Task& task) noexcept;

// Runs the tasks in list order: link and file tasks with wait 0 on threads of their own,
// every other task on the calling thread. A task that leaves *continueRun at 0 ends the loop.
// Returns when every task thread has been joined and the prerequisite thread (owned from here
// on; may be empty) has ended.
void RunTasks(const TaskList& tasks, UniqueHandle prerequisiteThread, std::int32_t* continueRun);

}  // namespace kickoff
