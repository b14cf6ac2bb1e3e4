#include "app/TaskRunner.h"

#include "base/Logger.h"

#include <system_error>
#include <thread>

namespace kickoff {

bool WaitsForPrerequisites(std::int32_t type) noexcept
{
    return type >= 0 && type <= kTaskDlg && (kPrerequisiteWaitMask & (1u << type)) != 0;
}

bool RunsOnOwnThread(const Task& task) noexcept
{
    return task.wait == 0 && task.type != kTaskDlg;
}

namespace {

void RunGuarded(Task& task, std::int32_t* continueRun) noexcept
{
    // A task reports through the log and never throws; should one throw all the same, the
    // run goes on with the next task rather than ending the launch.
    try {
        (void)task.Run(continueRun);
    } catch (...) {
        Logger::Instance().Print(Error, L"%s Task Failed With An Exception", task.name.c_str());
    }
}

}  // namespace

void RunTasks(const TaskList& tasks, UniqueHandle prerequisiteThread, std::int32_t* continueRun)
{
    std::vector<std::thread> threads;
    for (const std::shared_ptr<Task>& task : tasks) {
        if (!task) {
            continue;
        }
        if (RunsOnOwnThread(*task)) {
            try {
                // The task list outlives the thread: it is joined below, before we return.
                threads.emplace_back([task = task.get()] { RunGuarded(*task, nullptr); });
                continue;
            } catch (const std::system_error&) {
                Logger::Instance().Print(Error, L"%s Thread Start Fail, Run In Order", task->name.c_str());
                RunGuarded(*task, nullptr);
                continue;
            }
        }

        if (WaitsForPrerequisites(task->type) && prerequisiteThread) {
            WaitForSingleObject(prerequisiteThread.get(), INFINITE);
            prerequisiteThread.reset();
        }
        SetLastError(ERROR_SUCCESS);
        RunGuarded(*task, continueRun);
        if (continueRun != nullptr && *continueRun == 0) {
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
