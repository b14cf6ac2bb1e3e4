#include "app/RunSequence.h"

#include "app/ClientProbe.h"
#include "app/TaskConfig.h"
#include "app/TaskRunner.h"
#include "app/prerequisites/Prerequisites.h"
#include "app/report/UsageReport.h"
#include "base/ComScope.h"
#include "base/Handles.h"
#include "base/LaunchContext.h"
#include "base/Logger.h"
#include "base/Stopwatch.h"
#include "base/Thread.h"
#include "paths/GameFolder.h"
#include "tasks/dialog/SkinPackage.h"

#include <windows.h>

#include <memory>

namespace kickoff {

namespace {

// What the launch read that the usage report needs.
struct ReportRequestOf {
    std::int32_t gid = 0;
    std::int32_t clickReport = 0;
};

UniqueHandle StartPrerequisiteThread(const GameFolder& game)
{
    // The body owns its copy of the game's folder: it is moved into the thread with the body
    // and freed there, or here by StartThread when no thread starts (the tasks then run
    // without waiting).
    return StartThread(L"Prerequisite Check", [game] { RunPrerequisites(game); });
}

// Sends the report when the game asks for one; the milliseconds spent waiting for it.
std::uint32_t RunUsageReport(const ReportRequestOf& report)
{
    if (report.gid <= 0 || report.clickReport == 0) {
        return 0;
    }
    const Stopwatch watch;
    // Ends by the report's own deadline (kReportDeadlineMs), whatever the server does.
    SendUsageReport(report.gid);
    return watch.ElapsedMs();
}

ReportRequestOf RunLaunch(int argc, char** argv, const GameFolder& game, std::uint32_t& prerequisiteWaitMs)
{
    // Large option buffers: kept off the main thread's stack.
    auto launch = std::make_unique<LaunchContext>();
    ReadCommandLine(argc, argv, *launch);

    UniqueHandle prerequisites = StartPrerequisiteThread(game);
    TaskConfig config;
    {
        TaskList tasks = LoadTask(game.ConfigPath(), game, *launch, config);
        prerequisiteWaitMs = RunTasks(tasks, std::move(prerequisites));
        // Every task thread has been joined here; the list is destroyed at the end of scope.
    }
    return ReportRequestOf{config.gid, config.clickReport};
}

}  // namespace

int RunKickoff(int argc, char** argv)
{
    const Stopwatch run;
    // Nothing else is started up front: COM enters the main thread with its first shell start
    // (base/ComScope.h), GDI+ comes with the dialog's first image (tasks/dialog/SkinPackage.h),
    // and each library with the first call that needs it (base/Libraries.h).
    SetMainThread(GetCurrentThreadId());

    const GameFolder game = GameFolder::OfProgram();
    Logger& log = Logger::Instance();
    log.OpenWhenAsked(game.ConfigPath(), game.LogPath());
    log.Print(Info, L"Kickoff Begin");

    ReportRequestOf report;
    std::uint32_t prerequisiteWaitMs = 0;
    if (ProbeClientEnvironment()) {
        try {
            report = RunLaunch(argc, argv, game, prerequisiteWaitMs);
        } catch (...) {
            // Out of memory while building the task list, say: the launch ends like any other.
            log.Print(Error, L"Launch Aborted By An Exception");
        }
    }
    const std::uint32_t reportWaitMs = RunUsageReport(report);

    log.Print(Info, L"Run Took %u ms, Prerequisite Wait %u ms, Report Wait %u ms", run.ElapsedMs(),
              prerequisiteWaitMs, reportWaitMs);
    log.Print(Info, L"Kickoff End");
    log.Close();
    LeaveMainThreadApartment();
    StopGdiplus();
    return 0;
}

}  // namespace kickoff
