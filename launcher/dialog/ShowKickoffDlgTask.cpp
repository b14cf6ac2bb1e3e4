/*
 * Creates the dialog task from its section's name and ini path; running it only reports the task
 * as unavailable.
 */
#include "dialog/ShowKickoffDlgTask.h"

#include "config/SectionReader.h"

namespace kickoff {

std::shared_ptr<Task> ShowKickoffDlgTask::Make(std::int32_t id, const SectionReader& keys)
{
    return std::make_shared<ShowKickoffDlgTask>(id, keys.section(), Settings{keys.iniPath()});
}

int ShowKickoffDlgTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
