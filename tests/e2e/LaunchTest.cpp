// Runs the real Kickoff64.exe on a stand-in café seat and checks what a seat would see:
// message boxes, the log file and the exit code.
#include "CafeClient.h"
#include "KickoffRun.h"

#include <gtest/gtest.h>

using namespace kickoff::test;

namespace {

const std::wstring kLoggedConfig = L"[main]\r\nwrite_log=1\r\n";

TEST(Launch, WithoutCafeClientShowsOneBoxLogsErrorAndLoadsNoTask)
{
    CafeClient client;  // a seat without menu processes and services
    GameFolder game;
    game.WriteConfig(kLoggedConfig + L"[msg_1]\r\ntxt=never shown\r\n");

    const RunResult run = RunProgram(game.exePath());
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, L"Kickoff");
    EXPECT_EQ(run.boxes[0].text, L"Failed to execute due to abnormal environment!");
    EXPECT_EQ(game.ReadLog().lines,
              (std::vector<std::wstring>{L"[Info] Kickoff Begin", L"[Error] Not Exist Client Service",
                                         L"[Info] Kickoff End"}));
}

// Runs a logged game with an empty task list on the seat as the client stand-in left it and
// checks that the tasks were loaded: no box, the LoadTask line between Begin and End.
void ExpectTasksLoad()
{
    GameFolder game;
    game.WriteConfig(kLoggedConfig);
    const RunResult run = RunProgram(game.exePath());
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(
        game.ReadLog().lines,
        (std::vector<std::wstring>{L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=0", L"[Info] Kickoff End"}));
}

class MenuProcessTest : public testing::TestWithParam<const wchar_t*> {};

TEST_P(MenuProcessTest, RunningMenuProcessIsEnough)
{
    CafeClient client;
    client.StartMenuProcess(GetParam());
    ExpectTasksLoad();
}

INSTANTIATE_TEST_SUITE_P(Names, MenuProcessTest,
                         testing::Values(L"seatmenu64.exe", L"SeatMenu64.EXE", L"deskmenu.exe", L"DESKMENU.exe"));

class ClientServiceTest : public testing::TestWithParam<const wchar_t*> {};

TEST_P(ClientServiceTest, ServiceAloneIsEnough)
{
    CafeClient client;
    client.CreateService(GetParam());
    ExpectTasksLoad();
}

INSTANTIATE_TEST_SUITE_P(Names, ClientServiceTest, testing::Values(L"vdiskdrv", L"seatclient", L"deskclient"));

TEST(Launch, OtherServiceOrProcessNamesDoNotCount)
{
    CafeClient client;
    client.StartMenuProcess(L"seatmenu.exe");
    client.CreateService(L"seatclient2");
    GameFolder game;
    game.WriteConfig(kLoggedConfig);

    const RunResult run = RunProgram(game.exePath());
    EXPECT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(game.ReadLog().lines.at(1), L"[Error] Not Exist Client Service");
}

class LogFileTest : public testing::Test {
protected:
    void SetUp() override { client.StartMenuProcess(L"seatmenu64.exe"); }
    CafeClient client;
};

TEST_F(LogFileTest, LogIsUtf16WithBomCrLfAndReplacedByTheNextRun)
{
    GameFolder game;
    game.WriteConfig(kLoggedConfig);
    ASSERT_EQ(RunProgram(game.exePath()).exitCode, 0u);
    const LogContents first = game.ReadLog();
    ASSERT_TRUE(first.exists);
    EXPECT_TRUE(first.hasBom);
    EXPECT_TRUE(first.crlfOnly);
    ASSERT_EQ(first.lines.size(), 3u);

    ASSERT_EQ(RunProgram(game.exePath()).exitCode, 0u);
    const LogContents second = game.ReadLog();
    EXPECT_TRUE(second.hasBom);
    EXPECT_EQ(second.lines, first.lines);  // replaced, not appended
}

TEST_F(LogFileTest, LogIsNamedAfterTheProgramFile)
{
    GameFolder game(L"StartGame.exe");
    game.WriteConfig(kLoggedConfig);
    ASSERT_EQ(RunProgram(game.exePath()).exitCode, 0u);
    EXPECT_TRUE(FileExists(game.dir() + L"gamepatch\\StartGame.log"));
    EXPECT_FALSE(FileExists(game.dir() + L"gamepatch\\Kickoff64.log"));
}

class LogSwitchOffTest : public LogFileTest, public testing::WithParamInterface<const wchar_t*> {};

TEST_P(LogSwitchOffTest, OldLogStaysUntouched)
{
    GameFolder game;
    game.WriteConfig(GetParam());
    const std::string oldLog = "\xFF\xFEo\0l\0d\0";
    WriteBytes(game.logPath(), oldLog);

    const RunResult run = RunProgram(game.exePath());
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(ReadBytes(game.logPath()), oldLog);
}

INSTANTIATE_TEST_SUITE_P(Configs, LogSwitchOffTest,
                         testing::Values(L"[main]\r\ngid=3\r\n", L"[main]\r\nwrite_log=0\r\n",
                                         L"[other]\r\nwrite_log=1\r\n"));

TEST_F(LogFileTest, NoConfigAtAllStillEndsNormally)
{
    GameFolder game;
    const RunResult run = RunProgram(game.exePath(), {{L"--bapos", L"12", L"--transmit", L"YWJj"}});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(game.ReadLog().exists);
}

TEST_F(LogFileTest, OverlongOptionIsRejectedWithAWarning)
{
    GameFolder game;
    game.WriteConfig(kLoggedConfig);
    const RunResult run = RunProgram(game.exePath(), {{L"--bapos", std::wstring(300, L'9')}});
    EXPECT_EQ(run.exitCode, 0u);
    const std::vector<std::wstring> lines = game.ReadLog().lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"[Warning] Option --bapos Too Long, Ignored"), lines.end());
}

}  // namespace
