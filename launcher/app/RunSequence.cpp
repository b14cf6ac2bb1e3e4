#include "app/RunSequence.h"

#include "app/TaskConfig.h"
#include "app/prerequisites/Prerequisites.h"
#include "app/report/UsageReport.h"
#include "app/ClientProbe.h"
#include "base/Handles.h"
#include "base/Thread.h"
#include "base/LaunchContext.h"
#include "base/Logger.h"
#include "app/TaskRunner.h"

#include <windows.h>
#include <objbase.h>
#include <gdiplus.h>

#include <memory>

namespace kickoff {

namespace {

UniqueHandle StartPrerequisiteThread()
{
    // The body owns its copy of the program's folder: it is moved into the thread with the body
    // and freed there, or here by StartThread when no thread starts (the tasks then run
    // without waiting).
    return StartThread(L"Prerequisite Check", [dir = ExeDir()] { RunPrerequisites(dir); });
}

void RunUsageReport(const LaunchContext& context)
{
    if (context.gid <= 0 || context.clickReport == 0) {
        return;
    }
    // The context outlives the thread: it is joined before we return.
    UniqueHandle thread = StartThread(L"Usage Report", [&context] { SendUsageReport(context); });
    if (thread) {
        WaitForSingleObject(thread.get(), INFINITE);
    }
}

void RunLaunch(int argc, char** argv, LaunchContext& context)
{
    ReadCommandLine(argc, argv, context);

    // The run sequence owns the two id lists; LoadTask fills them.
    context.brightadPosIds = std::make_shared<IdList>();
    context.transmitIds = std::make_shared<IdList>();

    UniqueHandle prerequisites = StartPrerequisiteThread();
    {
        TaskList tasks = LoadTask(context);
        RunTasks(tasks, std::move(prerequisites));
        // Every task thread has been joined here; the list is destroyed at the end of scope.
    }
    context.brightadPosIds.reset();
    context.transmitIds.reset();
}

}  // namespace

int RunKickoff(int argc, char** argv)
{
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    (void)Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    Logger& log = Logger::Instance();
    log.OpenFromConfig();
    log.Print(Info, L"Kickoff Begin");

    LaunchContext& context = GetLaunchContext();
    const bool environmentOk = ProbeClientEnvironment();
    context.mainThreadId = GetCurrentThreadId();
    if (environmentOk) {
        try {
            RunLaunch(argc, argv, context);
        } catch (...) {
            // Out of memory while building the task list, say: the launch ends like any other.
            log.Print(Error, L"Launch Aborted By An Exception");
        }
    }
    RunUsageReport(context);

    log.Print(Info, L"Kickoff End");
    log.Close();
    CoUninitialize();
    Gdiplus::GdiplusShutdown(gdiplusToken);
    return 0;
}

}  // namespace kickoff
