#include "OpenUrlTask.h"

namespace kickoff {

int OpenUrlTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
