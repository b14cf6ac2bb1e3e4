#include "ImportAssociateGamesRegTask.h"

namespace kickoff {

int ImportAssociateGamesRegTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
