#include "ModifyIniTask.h"

namespace kickoff {

int ModifyIniTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
