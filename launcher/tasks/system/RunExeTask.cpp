#include "RunExeTask.h"

namespace kickoff {

int RunExeTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
