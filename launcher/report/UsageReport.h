#pragma once

#include "core/LaunchContext.h"

namespace kickoff {

// The signed usage report sent after the tasks (gid > 0 and ClickReport set). The run
// sequence calls it on a thread of its own (base/Thread.h) and waits for it.
void SendUsageReport(const LaunchContext& context);

}  // namespace kickoff
