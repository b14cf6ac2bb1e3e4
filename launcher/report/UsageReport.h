#pragma once

namespace kickoff {

// Thread entry of the usage report sent after the tasks (gid > 0 and ClickReport set).
unsigned __stdcall UsageReportThread(void* unused);

}  // namespace kickoff
