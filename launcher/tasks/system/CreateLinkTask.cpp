#include "CreateLinkTask.h"

namespace kickoff {

int CreateLinkTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
