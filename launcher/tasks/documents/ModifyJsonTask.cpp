#include "ModifyJsonTask.h"

namespace kickoff {

int ModifyJsonTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
