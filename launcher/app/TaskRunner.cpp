#include "app/TaskRunner.h"

#include "app/TaskFactory.h"
#include "base/Logger.h"

#include <system_error>
#include <thread>

namespace kickoff {

bool WaitsForPrerequisites(std::int32_t type) noexcept
{
    return FactsOfType(type).waitsForPrerequisites;
}

bool RunsOnOwnThread(const Task& task) noexcept
{
    return task.wait == 0 && FactsOfType(task.type).mayRunApart;
}

namespace {

Next RunGuarded(Task& task) noexcept
{
    // A task reports through the log and never throws; should one throw all the same, the
    // run goes on with the next task rather than ending the launch.
    try {
        return task.Run();
    } catch (...) {
        Logger::Instance().Print(Error, L"%s Task Failed With An Exception", task.name.c_str());
        return Next::Go;
    }
}

}  // namespace

void RunTasks(const TaskList& tasks, UniqueHandle prerequisiteThread)
{
    std::vector<std::thread> threads;
    for (const std::shared_ptr<Task>& task : tasks) {
        if (!task) {
            continue;
        }
        if (RunsOnOwnThread(*task)) {
            try {
                // The task list outlives the thread: it is joined below, before we return.
                threads.emplace_back([task = task.get()] { (void)RunGuarded(*task); });
                continue;
            } catch (const std::system_error&) {
                Logger::Instance().Print(Error, L"%s Thread Start Fail, Run In Order", task->name.c_str());
                (void)RunGuarded(*task);
                continue;
            }
        }

        if (WaitsForPrerequisites(task->type) && prerequisiteThread) {
            WaitForSingleObject(prerequisiteThread.get(), INFINITE);
            prerequisiteThread.reset();
        }
        SetLastError(ERROR_SUCCESS);
        if (RunGuarded(*task) == Next::Stop) {
            Logger::Instance().Print(Info, L"Next Task Will Stop : %s", task->name.c_str());
            break;
        }
    }

    for (std::thread& thread : threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    if (prerequisiteThread) {
        WaitForSingleObject(prerequisiteThread.get(), INFINITE);
    }
}

}  // namespace kickoff
