/*
 * Logs a warning for a task this build cannot run and returns 0.
 */
#include "config/Task.h"

#include "core/Logger.h"

namespace kickoff {

int ReportTaskUnavailable(const Task& task)
{
    Logger::Instance().Print(Warning, L"%s Task Type %d Not Available In This Build", task.name.c_str(), task.type);
    return 0;
}

}  // namespace kickoff
