#include "ShowKickoffDlgTask.h"

namespace kickoff {

int ShowKickoffDlgTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
