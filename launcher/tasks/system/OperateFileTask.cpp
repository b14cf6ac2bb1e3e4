#include "OperateFileTask.h"

namespace kickoff {

int OperateFileTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
