// Message and wait tasks in a real run: boxes shown in order, the continue value deciding
// whether the run goes on, and the wait pausing the run.
#include "SeatTest.h"

using namespace kickoff::test;

namespace {

using MessageWaitTest = SeatTest;

// msg_1 has no continue value, so the run stops after its box and msg_2 is never reached, although
// its own continue is 1. LoadTask still reports Count=2, since it counts the loaded tasks and not
// those that ran.
TEST_F(MessageWaitTest, MessageWithoutContinueStopsTheRun)
{
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[msg_1]\r\ntitle=Notice\r\ntxt=First\r\n"
                     L"[msg_2]\r\ntxt=Never shown\r\ncontinue=1\r\n");
    const RunResult run = Run();
    // Must stop the test on a mismatch, because the next lines index boxes[0].
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, L"Notice");
    EXPECT_EQ(run.boxes[0].text, L"First");
    EXPECT_EQ(game.ReadLog().lines,
              (std::vector<std::wstring>{L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=2",
                                         L"[Info] Next Task Will Stop : msg_1", L"[Info] Kickoff End"}));
}

// The -1 in msg_2 shows that the rule is "not zero" and not "above zero": Third appears only if -1
// lets the run go on.
TEST_F(MessageWaitTest, NonZeroContinueLetsTheRunGoOn)
{
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[msg_1]\r\ntitle=游戏\r\ntxt=欢迎 \u00e9\r\ncontinue=1\r\n"
                     L"[msg_2]\r\ntxt=Second\r\ncontinue=-1\r\n[msg_3]\r\ntxt=Third\r\ncontinue=1\r\n");
    const RunResult run = Run();
    EXPECT_EQ(Texts(run), (std::vector<std::wstring>{L"欢迎 \u00e9", L"Second", L"Third"}));
    // The check above does not stop the test, so at(0) throws when no box was seen, where [0]
    // would read past the end.
    EXPECT_EQ(run.boxes.at(0).caption, L"游戏");
    const std::vector<std::wstring> lines = game.ReadLog().lines;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::wstring& line) { return line.find(L"Will Stop") != std::wstring::npos; }),
              0);
}

// Closing a box neither cancels nor forces anything: msg_1 goes on by its continue=1, and msg_2,
// without one, stops the run before msg_3.
TEST_F(MessageWaitTest, CloseButtonActsLikeOk)
{
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[msg_1]\r\ntxt=goes on\r\ncontinue=1\r\n[msg_2]\r\ntxt=stops\r\n"
                     L"[msg_3]\r\ntxt=never\r\ncontinue=1\r\n");
    RunOptions options;
    options.answer = BoxAnswer::CloseButton;
    const RunResult run = Run(options);
    EXPECT_EQ(Texts(run), (std::vector<std::wstring>{L"goes on", L"stops"}));
    const std::vector<std::wstring> lines = game.ReadLog().lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"[Info] Next Task Will Stop : msg_2"), lines.end());
}

TEST_F(MessageWaitTest, WaitTaskPausesTheRun)
{
    game.WriteConfig(L"[main]\r\n[msg_1]\r\ntxt=before\r\ncontinue=1\r\n[wait_2]\r\ntime=1500\r\n"
                     L"[msg_3]\r\ntxt=after\r\ncontinue=1\r\n");
    const RunResult run = Run();
    ASSERT_EQ(Texts(run), (std::vector<std::wstring>{L"before", L"after"}));
    // The gap between the two sightings contains the whole wait, so only a lower bound is checked;
    // a busy machine may add to it.
    const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(run.boxes[1].seenAt - run.boxes[0].seenAt);
    EXPECT_GE(pause.count(), 1500);
}

// The file lists 2 before 1, yet "one" comes first. The wait of -5 must not become a huge unsigned
// time (4294967291 ms, about 49 days): Run() fails if the program does not end by itself.
TEST_F(MessageWaitTest, WithoutMainEveryTaskSectionRunsInIdOrder)
{
    game.WriteConfig(
        L"[msg_2]\r\ntxt=two\r\ncontinue=1\r\n[Runtime_1]\r\nname=x\r\n[msg_1]\r\ntxt=one\r\ncontinue=1\r\n"
        L"[wait_3]\r\ntime=-5\r\n");
    EXPECT_EQ(Texts(Run()), (std::vector<std::wstring>{L"one", L"two"}));
}

// The list gives both choice and order: 3 runs first, 9 has no section and only earns a warning, 1
// runs last, and the unlisted msg_2 is left out. Count=2 therefore excludes the unknown id.
TEST_F(MessageWaitTest, IdListChoosesAndOrdersTheTasks)
{
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\ngid=1204\r\nidlist=3,9,1\r\n[msg_1]\r\ntxt=one\r\ncontinue=1\r\n"
                     L"[msg_2]\r\ntxt=two\r\ncontinue=1\r\n[msg_3]\r\ntxt=three\r\ncontinue=1\r\n");
    EXPECT_EQ(Texts(Run()), (std::vector<std::wstring>{L"three", L"one"}));
    EXPECT_EQ(game.ReadLog().lines,
              (std::vector<std::wstring>{L"[Info] Kickoff Begin", L"[Warning] Unknown Task Id: 9",
                                         L"[Info] LoadTask gid=1204, Count=2", L"[Info] Kickoff End"}));
}

}  // namespace
