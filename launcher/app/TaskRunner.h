#pragma once

#include "base/Handles.h"
#include "tasks/model/Task.h"

#include <cstdint>

namespace kickoff {

// Whether a task of this type, run in order, first waits for the prerequisite thread (the
// first such task of the list does): its row of the factory's table says.
[[nodiscard]] bool WaitsForPrerequisites(std::int32_t type) noexcept;
// Whether the runner starts the task on a thread of its own: wait=0 on a type that may run
// apart.
[[nodiscard]] bool RunsOnOwnThread(const Task& task) noexcept;

// Runs the tasks in list order: those RunsOnOwnThread names on threads of their own, every
// other task on the calling thread. A task run in order that answers Next::Stop ends the
// loop. Each task's end is followed by its timing line ("<name> Took <n> ms"), on the thread
// that ran it. Returns when every task thread has been joined and the prerequisite thread
// (owned from here on; may be empty) has ended, with the milliseconds the runner waited for
// that thread.
std::uint32_t RunTasks(const TaskList& tasks, UniqueHandle prerequisiteThread);

}  // namespace kickoff
