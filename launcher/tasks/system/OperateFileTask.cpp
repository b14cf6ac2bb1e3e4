#include "tasks/system/OperateFileTask.h"

#include "config/SectionReader.h"

namespace kickoff {

std::shared_ptr<Task> OperateFileTask::Make(std::int32_t id, const SectionReader& keys)
{
    return std::make_shared<OperateFileTask>(id, keys.section(),
                                             Settings{keys.Trimmed(L"src"), keys.Trimmed(L"dst"), keys.Int(L"op", 1),
                                                      keys.Int(L"os", 0), keys.Int(L"wait", 1)});
}

int OperateFileTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
