#pragma once

#include "Task.h"

namespace kickoff {

// Reads exeDir\gamepatch\gconfig.ini, publishes gid, ClickReport and the id lists in the
// launch context, and builds the ordered task list.
[[nodiscard]] TaskList LoadTask();

}  // namespace kickoff
