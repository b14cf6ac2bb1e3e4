#include "RunShellTask.h"

namespace kickoff {

int RunShellTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
