#include "tasks/system/CreateLinkTask.h"

#include "config/SectionReader.h"

namespace kickoff {

std::shared_ptr<Task> CreateLinkTask::Make(std::int32_t id, const SectionReader& keys)
{
    return std::make_shared<CreateLinkTask>(
        id, keys.section(),
        Settings{keys.Trimmed(L"src"), keys.Trimmed(L"dst"), keys.Int(L"type", 1), keys.Int(L"wait", 1)});
}

int CreateLinkTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
