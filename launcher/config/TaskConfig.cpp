#include "TaskConfig.h"

#include "core/Logger.h"

namespace kickoff {

TaskList LoadTask()
{
    TaskList tasks;
    Logger::Instance().Print(Info, L"LoadTask gid=%d, Count=%u", 0, static_cast<unsigned>(tasks.size()));
    return tasks;
}

}  // namespace kickoff
