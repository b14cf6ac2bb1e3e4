#include "tasks/system/ImportAssociateGamesRegTask.h"

#include "config/SectionReader.h"

namespace kickoff {

std::shared_ptr<Task> ImportAssociateGamesRegTask::Make(std::int32_t id, const SectionReader& keys)
{
    return std::make_shared<ImportAssociateGamesRegTask>(id, keys.section(), Settings{keys.Raw(L"ass_gids")});
}

int ImportAssociateGamesRegTask::Run(std::int32_t* /*continueRun*/)
{
    return ReportTaskUnavailable(*this);
}

}  // namespace kickoff
