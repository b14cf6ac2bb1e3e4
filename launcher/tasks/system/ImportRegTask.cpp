#include "ImportRegTask.h"

namespace kickoff {

int ImportRegTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
