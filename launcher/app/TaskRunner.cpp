#include "app/TaskRunner.h"

#include "app/TaskFactory.h"
#include "base/Logger.h"
#include "base/Stopwatch.h"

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

// Runs the task and writes how long it took, after the task's own lines: the one place where
// an operator sees which task delays the game.
Next RunTimed(Task& task) noexcept
{
    const Stopwatch watch;
    const Next next = RunGuarded(task);
    Logger::Instance().Print(Info, L"%s Took %u ms", task.name.c_str(), watch.ElapsedMs());
    return next;
}

// Waits for the prerequisite thread, if there still is one, and lets it go; the milliseconds
// waited.
std::uint32_t JoinPrerequisites(UniqueHandle& prerequisiteThread)
{
    if (!prerequisiteThread) {
        return 0;
    }
    const Stopwatch watch;
    WaitForSingleObject(prerequisiteThread.get(), INFINITE);
    prerequisiteThread.reset();
    return watch.ElapsedMs();
}

}  // namespace

std::uint32_t RunTasks(const TaskList& tasks, UniqueHandle prerequisiteThread)
{
    std::uint32_t prerequisiteWaitMs = 0;
    std::vector<std::thread> threads;
    for (const std::shared_ptr<Task>& task : tasks) {
        if (!task) {
            continue;
        }
        if (RunsOnOwnThread(*task)) {
            try {
                // The task list outlives the thread: it is joined below, before we return.
                threads.emplace_back([task = task.get()] { (void)RunTimed(*task); });
                continue;
            } catch (const std::system_error&) {
                Logger::Instance().Print(Error, L"%s Thread Start Fail, Run In Order", task->name.c_str());
                (void)RunTimed(*task);
                continue;
            }
        }

        if (WaitsForPrerequisites(task->type)) {
            prerequisiteWaitMs += JoinPrerequisites(prerequisiteThread);
        }
        SetLastError(ERROR_SUCCESS);
        if (RunTimed(*task) == Next::Stop) {
            Logger::Instance().Print(Info, L"Next Task Will Stop : %s", task->name.c_str());
            break;
        }
    }

    for (std::thread& thread : threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    prerequisiteWaitMs += JoinPrerequisites(prerequisiteThread);
    return prerequisiteWaitMs;
}

}  // namespace kickoff
