#include "tasks/system/RunExeTask.h"

#include "config/SectionReader.h"

namespace kickoff {

std::shared_ptr<Task> RunExeTask::Make(std::int32_t id, const SectionReader& keys)
{
    return std::make_shared<RunExeTask>(id, keys.section(),
                                        Settings{keys.Trimmed(L"exe"), keys.Trimmed(L"param"), keys.Int(L"show", 1),
                                                 keys.Int(L"wait_process_exit", 0) != 0});
}

int RunExeTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
