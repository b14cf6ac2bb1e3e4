#include "base/Logger.h"
#include "app/TaskRunner.h"

#include "LoggedTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// What a task saw when it ran.
struct Seen {
    std::wstring name;
    DWORD threadId = 0;
    bool prerequisitesDone = false;
    DWORD lastErrorAtStart = 0;
};

// A prerequisite thread that ends when its gate is opened, or after a time-out. It records
// which of the two ended it, so a test sees whether a task that opens the gate ran while the
// thread was still running (a runner that waited for it first would wait out the time-out).
class FakePrerequisites {
public:
    explicit FakePrerequisites(DWORD timeoutMs = 3000)
        : gate_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), timeout_(timeoutMs)
    {
        thread_ = UniqueHandle(CreateThread(nullptr, 0, &FakePrerequisites::Body, this, 0, nullptr));
    }
    ~FakePrerequisites()
    {
        Open();
        if (thread_) {
            WaitForSingleObject(thread_.get(), INFINITE);
        }
    }
    // The runner takes ownership of a duplicate; this object keeps its own to wait on.
    UniqueHandle Handle()
    {
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), thread_.get(), GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        return UniqueHandle(copy);
    }
    void Open() { SetEvent(gate_.get()); }
    void OpenLater(DWORD ms)
    {
        opener_ = std::thread([this, ms] {
            Sleep(ms);
            Open();
        });
    }
    void JoinOpener()
    {
        if (opener_.joinable()) {
            opener_.join();
        }
    }
    bool done() const { return done_; }
    bool openedByGate() const { return openedByGate_; }

private:
    static DWORD WINAPI Body(void* self)
    {
        auto* fake = static_cast<FakePrerequisites*>(self);
        fake->openedByGate_ = WaitForSingleObject(fake->gate_.get(), fake->timeout_) == WAIT_OBJECT_0;
        fake->done_ = true;
        return 0;
    }

    UniqueHandle gate_;
    DWORD timeout_;
    std::atomic<bool> done_{false};
    std::atomic<bool> openedByGate_{false};
    UniqueHandle thread_;
    std::thread opener_;
};

class Journal {
public:
    void Add(Seen seen)
    {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.push_back(std::move(seen));
    }
    std::vector<Seen> entries()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return entries_;
    }
    std::vector<std::wstring> names()
    {
        std::vector<std::wstring> result;
        for (const Seen& seen : entries()) {
            result.push_back(seen.name);
        }
        return result;
    }

private:
    std::mutex lock_;
    std::vector<Seen> entries_;
};

class TestTask : public Task {
public:
    // Runs inside Run; the task answers what the body answers (Go without one).
    using Body = std::function<Next()>;
    TestTask(std::int32_t type, const std::wstring& name, std::int32_t wait, Journal& journal,
             FakePrerequisites* prerequisites, Body body = {})
        : Task(0, type, name, wait, GameFolder()), journal_(journal), prerequisites_(prerequisites), body_(std::move(body))
    {
    }
    Next Run() override
    {
        Seen seen;
        seen.lastErrorAtStart = GetLastError();
        seen.name = name;
        seen.threadId = GetCurrentThreadId();
        seen.prerequisitesDone = prerequisites_ != nullptr && prerequisites_->done();
        journal_.Add(seen);
        const Next next = body_ ? body_() : Next::Go;
        SetLastError(ERROR_ACCESS_DENIED);  // must not leak into the next task's error codes
        return next;
    }

private:
    Journal& journal_;
    FakePrerequisites* prerequisites_;
    Body body_;
};

class TaskRunnerTest : public LoggedTest {
protected:
    std::shared_ptr<Task> Make(std::int32_t type, const std::wstring& name, std::int32_t wait = 1,
                               TestTask::Body body = {}, FakePrerequisites* prerequisites = nullptr)
    {
        return std::make_shared<TestTask>(type, name, wait, journal, prerequisites, std::move(body));
    }

    Journal journal;
};

// A body that does `work` and lets the run go on.
TestTask::Body Then(std::function<void()> work)
{
    return [work = std::move(work)] {
        work();
        return Next::Go;
    };
}

TEST_F(TaskRunnerTest, InOrderTasksRunOnTheCallingThreadInListOrderWithErrorCleared)
{
    TaskList tasks = {Make(kTaskReg, L"reg_1"), Make(kTaskMsg, L"msg_2"), Make(kTaskIni, L"ini_3")};
    SetLastError(ERROR_FILE_NOT_FOUND);
    RunTasks(tasks, UniqueHandle());

    const std::vector<Seen> seen = journal.entries();
    ASSERT_EQ(journal.names(), (std::vector<std::wstring>{L"reg_1", L"msg_2", L"ini_3"}));
    for (const Seen& s : seen) {
        EXPECT_EQ(s.threadId, GetCurrentThreadId()) << Narrow(s.name);
        EXPECT_EQ(s.lastErrorAtStart, 0u) << Narrow(s.name);
    }
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TaskRunnerTest, StopEndsTheRunAndIsLoggedWithTheTaskName)
{
    std::atomic<bool> threadTaskRan{false};
    FakePrerequisites prerequisites;
    prerequisites.OpenLater(100);
    TaskList tasks = {Make(kTaskMsg, L"msg_1", 1, [] { return Next::Stop; }), Make(kTaskRun, L"run_2"),
                      Make(kTaskLink, L"link_3", 0, Then([&] { threadTaskRan = true; }))};
    RunTasks(tasks, prerequisites.Handle());

    EXPECT_EQ(journal.names(), std::vector<std::wstring>{L"msg_1"});
    EXPECT_FALSE(threadTaskRan);
    // The prerequisite thread is still waited for before the runner returns.
    EXPECT_TRUE(prerequisites.done());
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Info] Next Task Will Stop : msg_1"});
    prerequisites.JoinOpener();
}

TEST_F(TaskRunnerTest, LinkAndFileTasksWithWaitZeroRunOnTheirOwnThreadsAndCannotStopTheRun)
{
    // link_1 blocks until msg_3, which runs after it in the list, opens its gate: it can only
    // finish if it runs beside the loop rather than in it. Its Stop is not read: a task on a
    // thread of its own cannot stop the run.
    UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<bool> linkReleased{false};
    std::atomic<bool> fileFinished{false};
    TaskList tasks = {
        Make(kTaskLink, L"link_1", 0,
             [&] {
                 linkReleased = WaitForSingleObject(gate.get(), 5000) == WAIT_OBJECT_0;
                 return Next::Stop;
             }),
        Make(kTaskFile, L"file_2", 0,
             [&] {
                 Sleep(200);
                 fileFinished = true;
                 return Next::Stop;
             }),
        Make(kTaskMsg, L"msg_3", 1, Then([&] { SetEvent(gate.get()); })),
        Make(kTaskReg, L"reg_4"),
    };
    RunTasks(tasks, UniqueHandle());

    EXPECT_TRUE(linkReleased);
    EXPECT_TRUE(fileFinished);  // joined before RunTasks returned
    for (const Seen& s : journal.entries()) {
        if (s.name == L"msg_3" || s.name == L"reg_4") {
            EXPECT_EQ(s.threadId, GetCurrentThreadId()) << Narrow(s.name);
        } else {
            EXPECT_NE(s.threadId, GetCurrentThreadId()) << Narrow(s.name);
        }
    }
    EXPECT_EQ(journal.entries().size(), 4u);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TaskRunnerTest, WaitZeroOnTypesThatMayNotRunApartStillRunsInOrder)
{
    // Only link and file tasks read wait; a task of another type with wait 0 (as a test or a
    // later type might make one) stays in order, where its Stop is read.
    TaskList tasks = {Make(kTaskDlg, L"dlg_1", 0), Make(kTaskMsg, L"msg_2", 0, [] { return Next::Stop; }),
                      Make(kTaskReg, L"reg_3", 0)};
    RunTasks(tasks, UniqueHandle());
    ASSERT_EQ(journal.names(), (std::vector<std::wstring>{L"dlg_1", L"msg_2"}));
    for (const Seen& s : journal.entries()) {
        EXPECT_EQ(s.threadId, GetCurrentThreadId()) << Narrow(s.name);
    }
}

class PrerequisiteWaitTest : public TaskRunnerTest, public testing::WithParamInterface<std::int32_t> {};

TEST_P(PrerequisiteWaitTest, TypesOutsideTheMaskRunWhilePrerequisitesStillRun)
{
    FakePrerequisites prerequisites;
    TaskList tasks = {Make(
        GetParam(), L"task_1", 1, Then([&] { prerequisites.Open(); }), &prerequisites)};
    RunTasks(tasks, prerequisites.Handle());
    EXPECT_FALSE(journal.entries().at(0).prerequisitesDone);
    EXPECT_TRUE(prerequisites.openedByGate());  // the task ran before the thread ended
    EXPECT_TRUE(prerequisites.done());          // and the runner waited for it at the end
}

INSTANTIATE_TEST_SUITE_P(Types, PrerequisiteWaitTest,
                         testing::Values(kTaskLink, kTaskFile, kTaskReg, kTaskMsg, kTaskIni, kTaskAssReg, kTaskJson,
                                         kTaskXml, kTaskWait));

class PrerequisiteMaskTest : public TaskRunnerTest, public testing::WithParamInterface<std::int32_t> {};

TEST_P(PrerequisiteMaskTest, FirstTaskOfRunUrlShellDlgWaitsForPrerequisites)
{
    FakePrerequisites prerequisites;
    prerequisites.OpenLater(150);
    TaskList tasks = {Make(kTaskMsg, L"msg_1", 1, {}, &prerequisites),
                      Make(GetParam(), L"task_2", 1, {}, &prerequisites),
                      Make(GetParam(), L"task_3", 1, {}, &prerequisites)};
    RunTasks(tasks, prerequisites.Handle());
    prerequisites.JoinOpener();

    const std::vector<Seen> seen = journal.entries();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[1].prerequisitesDone);
    EXPECT_TRUE(seen[2].prerequisitesDone);
}

INSTANTIATE_TEST_SUITE_P(Types, PrerequisiteMaskTest, testing::Values(kTaskRun, kTaskUrl, kTaskShell, kTaskDlg));

TEST_F(TaskRunnerTest, ThreadTaskNeverWaitsForPrerequisitesEvenWhenFirst)
{
    FakePrerequisites prerequisites;
    TaskList tasks = {Make(
                          kTaskFile, L"file_1", 0, Then([&] { prerequisites.Open(); }), &prerequisites),
                      Make(kTaskRun, L"run_2", 1, {}, &prerequisites)};
    RunTasks(tasks, prerequisites.Handle());
    EXPECT_TRUE(prerequisites.openedByGate());
}

TEST_F(TaskRunnerTest, EmptyListStillWaitsForPrerequisites)
{
    FakePrerequisites prerequisites;
    prerequisites.OpenLater(100);
    RunTasks({}, prerequisites.Handle());
    EXPECT_TRUE(prerequisites.done());
    prerequisites.JoinOpener();
}

// The lines from the first one equal to `first` to the end (none when no line is).
std::vector<std::wstring> From(const std::vector<std::wstring>& lines, const std::wstring& first)
{
    const auto begin = std::find(lines.begin(), lines.end(), first);
    return std::vector<std::wstring>(begin, lines.end());
}

TEST_F(TaskRunnerTest, EachTaskEndsWithALineSayingHowLongItTook)
{
    // reg_1 and link_2 (on a thread of its own) each write a line of their own and take 200 ms;
    // msg_3 stops the run: its timing line comes before the runner's stop line.
    const auto writesAndSleeps = [](const wchar_t* line) {
        return Then([line] {
            Logger::Instance().Print(Info, L"%s", line);
            Sleep(200);
        });
    };
    TaskList tasks = {Make(kTaskReg, L"reg_1", 1, writesAndSleeps(L"reg_1 own line")),
                      Make(kTaskLink, L"link_2", 0, writesAndSleeps(L"link_2 own line")),
                      Make(kTaskMsg, L"msg_3", 1, [] { return Next::Stop; }), Make(kTaskIni, L"ini_4")};
    RunTasks(tasks, UniqueHandle());
    Logger::Instance().Close();
    const LogContents log = ReadLog(logPath);

    ASSERT_EQ(log.timings.size(), 3u);
    EXPECT_THAT(log.lines, testing::UnorderedElementsAre(L"[Info] reg_1 own line", L"[Info] link_2 own line",
                                                         L"[Info] Next Task Will Stop : msg_3"));
    // In order: each timing line right after the task's own lines.
    const std::vector<std::wstring> fromReg = From(log.allLines, L"[Info] reg_1 own line");
    ASSERT_GE(fromReg.size(), 2u);
    EXPECT_THAT(fromReg[1], testing::StartsWith(L"[Info] reg_1 Took "));
    EXPECT_GE(TookMs(fromReg[1]), 190);
    const std::vector<std::wstring> fromMsg = From(log.allLines, L"[Info] Next Task Will Stop : msg_3");
    ASSERT_FALSE(fromMsg.empty());
    const std::vector<std::wstring> beforeStop(log.allLines.begin(), log.allLines.end() - fromMsg.size());
    ASSERT_FALSE(beforeStop.empty());
    EXPECT_THAT(beforeStop.back(), testing::StartsWith(L"[Info] msg_3 Took "));
    EXPECT_GE(TookMs(beforeStop.back()), 0);
    // On its own thread: after its own line, whatever the other thread wrote in between.
    const std::vector<std::wstring> fromLink = From(log.allLines, L"[Info] link_2 own line");
    const auto linkTook = std::find_if(fromLink.begin(), fromLink.end(), [](const std::wstring& line) {
        return line.rfind(L"[Info] link_2 Took ", 0) == 0;
    });
    ASSERT_NE(linkTook, fromLink.end());
    EXPECT_GE(TookMs(*linkTook), 190);
}

TEST_F(TaskRunnerTest, RunnerAnswersHowLongItWaitedForThePrerequisiteThread)
{
    FakePrerequisites slow;
    slow.OpenLater(300);
    EXPECT_GE(RunTasks({Make(kTaskRun, L"run_1")}, slow.Handle()), 250u);
    slow.JoinOpener();

    // A thread that has ended costs no wait, however long the task after it takes: the wait
    // is not the task's time.
    FakePrerequisites done;
    done.Open();
    while (!done.done()) {
        Sleep(10);
    }
    EXPECT_LT(RunTasks({Make(kTaskRun, L"run_1", 1, Then([] { Sleep(300); }))}, done.Handle()), 250u);

    // Without a task that waits for it, the runner still waits at the end.
    FakePrerequisites atTheEnd;
    atTheEnd.OpenLater(300);
    EXPECT_GE(RunTasks({Make(kTaskReg, L"reg_1")}, atTheEnd.Handle()), 250u);
    atTheEnd.JoinOpener();
}

TEST_F(TaskRunnerTest, TaskThatThrowsDoesNotEndTheRun)
{
    TaskList tasks = {Make(kTaskReg, L"reg_1", 1, []() -> Next { throw std::runtime_error("boom"); }),
                      Make(kTaskLink, L"link_2", 0, []() -> Next { throw std::runtime_error("boom"); }),
                      Make(kTaskIni, L"ini_3")};
    RunTasks(tasks, UniqueHandle());
    EXPECT_EQ(journal.entries().size(), 3u);
    const std::vector<std::wstring> lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"[Error] reg_1 Task Failed With An Exception"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"[Error] link_2 Task Failed With An Exception"), lines.end());
}

}  // namespace
