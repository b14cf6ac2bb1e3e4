#include "core/RunSequence.h"

#include "config/TaskConfig.h"
#include "prerequisites/Prerequisites.h"
#include "report/UsageReport.h"
#include "core/ClientProbe.h"
#include "base/Handles.h"
#include "core/LaunchContext.h"
#include "core/Logger.h"
#include "core/TaskRunner.h"

#include <windows.h>
#include <objbase.h>
#include <gdiplus.h>
#include <process.h>

#include <memory>

namespace kickoff {

namespace {

unsigned __stdcall PrerequisiteThread(void* argument)
{
    // The thread owns the job from here on.
    std::unique_ptr<PrerequisiteJob> job(static_cast<PrerequisiteJob*>(argument));
    try {
        RunPrerequisites(job->dir);
    } catch (...) {
        Logger::Instance().Print(Error, L"Prerequisite Check Failed With An Exception");
    }
    return 0;
}

UniqueHandle StartPrerequisiteThread()
{
    auto job = std::make_unique<PrerequisiteJob>(PrerequisiteJob{ExeDir()});
    const uintptr_t thread = _beginthreadex(nullptr, 0, PrerequisiteThread, job.get(), 0, nullptr);
    if (thread == 0) {
        return UniqueHandle();  // the job is freed here; tasks run without waiting
    }
    job.release();
    return UniqueHandle(reinterpret_cast<HANDLE>(thread));
}

void SendUsageReport(const LaunchContext& context)
{
    if (context.gid <= 0 || context.clickReport == 0) {
        return;
    }
    UniqueHandle thread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, UsageReportThread, nullptr, 0, nullptr)));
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
        std::int32_t continueRun = 1;
        RunTasks(tasks, std::move(prerequisites), &continueRun);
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
    SendUsageReport(context);

    log.Print(Info, L"Kickoff End");
    log.Close();
    CoUninitialize();
    Gdiplus::GdiplusShutdown(gdiplusToken);
    return 0;
}

}  // namespace kickoff
