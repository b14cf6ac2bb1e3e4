#include "tasks/system/OpenUrlTask.h"

#include "config/SectionReader.h"

namespace kickoff {

std::shared_ptr<Task> OpenUrlTask::Make(std::int32_t id, const SectionReader& keys)
{
    return std::make_shared<OpenUrlTask>(id, keys.section(), Settings{keys.Trimmed(L"exe"), keys.Trimmed(L"param")});
}

int OpenUrlTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
