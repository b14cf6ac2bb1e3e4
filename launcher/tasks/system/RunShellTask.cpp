#include "tasks/system/RunShellTask.h"

#include "config/SectionReader.h"

namespace kickoff {

std::shared_ptr<Task> RunShellTask::Make(std::int32_t id, const SectionReader& keys)
{
    return std::make_shared<RunShellTask>(id, keys.section(), Settings{keys.Trimmed(L"run"), keys.Int(L"show", 0)});
}

int RunShellTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
