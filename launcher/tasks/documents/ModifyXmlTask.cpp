#include "ModifyXmlTask.h"

namespace kickoff {

int ModifyXmlTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
