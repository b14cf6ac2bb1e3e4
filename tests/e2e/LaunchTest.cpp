// Runs the real Kickoff64.exe on a stand-in café seat and checks what a seat would see:
// message boxes, the log file and the exit code.
#include "CafeClient.h"
#include "DialogWindows.h"
#include "KickoffRun.h"
#include "RecordFormat.h"
#include "Recorder.h"
#include "base/ScopeExit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kickoff::test;

namespace {

// Every test here works on the real program from the outside. It sets up a seat with or without
// signs of a café client, writes a configuration into a temporary game folder, runs the program to
// its end and compares what is left: exit code, boxes and log. The log is written only when the
// configuration asks for it, so tests that read it start from this text. It ends inside [main], so
// a key appended directly to it still belongs to that section. The seat must be prepared before
// the program starts.
const std::wstring kLoggedConfig = L"[main]\r\nwrite_log=1\r\n";

TEST(Launch, WithoutCafeClientShowsOneBoxLogsErrorAndLoadsNoTask)
{
    CafeClient client;  // a seat without menu processes and services
    GameFolder game;
    // The message task is the probe: had the tasks been loaded, its text would appear in a second
    // box and the count below would be 2.
    game.WriteConfig(kLoggedConfig + L"[msg_1]\r\ntxt=never shown\r\n");

    const RunResult run = RunProgram(game.exePath());
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut);
    // The exit code is 0 even when the environment is refused, so only the box and the log tell
    // the two outcomes apart.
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
    // An empty task list still logs its LoadTask line with Count=0, and that line separates a pass
    // from a refusal. Without a gid in the configuration the line shows gid=0.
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

// The upper and mixed case variants check that the process name is matched without regard to case.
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
    // Both near misses are present in one run: a menu name without its "64", and a known service
    // name with one character added. A match by prefix would accept the service.
    client.StartMenuProcess(L"seatmenu.exe");
    client.CreateService(L"seatclient2");
    GameFolder game;
    game.WriteConfig(kLoggedConfig);

    const RunResult run = RunProgram(game.exePath());
    EXPECT_EQ(run.boxes.size(), 1u);
    // at() throws on a log that is too short, which fails the test instead of reading past the
    // end.
    EXPECT_EQ(game.ReadLog().lines.at(1), L"[Error] Not Exist Client Service");
}

// The menu process started in SetUp gets each run past the client check, so these tests reach the
// tasks and the log.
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

TEST_F(LogFileTest, TimingLinesFollowEachTaskAndTheRunEndsWithItsWaits)
{
    // The installer takes 800 ms; the wait task 300 ms of them; the shell task then waits for
    // the rest. The installer's line and the thread's timing lines come at their own time.
    ASSERT_TRUE(SetEnvironmentVariableW(record::kSleepVariable, L"800"));
    // Started programs inherit the variable from the test process. The guard removes it on every
    // way out, a failed ASSERT included, so that recorders in later tests do not sleep.
    const auto unset = kickoff::ScopeExit([] { SetEnvironmentVariableW(record::kSleepVariable, nullptr); });
    GameFolder game;
    const std::wstring setup = PlaceRecorder(game.dir() + L"gamepatch", L"setup.exe");
    // Nothing creates absent.dll, so the check fails and the installer is started. The runtime
    // section is not counted as a task: LoadTask reports 2, for wait_1 and shell_2.
    game.WriteConfig(kLoggedConfig + L"[runtime_1]\r\ncheckType=3\r\ncheckPath=" + game.dir() +
                     L"absent.dll\r\ninstName=Slow\r\ninstFile=gamepatch\\setup.exe\r\n"
                     L"[wait_1]\r\ntime=300\r\n[shell_2]\r\nrun=exit\r\n");
    const RunResult run = RunProgram(game.exePath());
    ASSERT_FALSE(run.timedOut);

    const LogContents log = game.ReadLog();
    std::vector<std::wstring> mainThread;
    // Lines of the prerequisite thread can fall anywhere between those of the main thread. With
    // them taken out, the rest has one fixed order. allLines is needed because lines leaves out
    // the timing lines.
    for (const std::wstring& line : log.allLines) {
        if (line.find(L"Prerequisite Check") == std::wstring::npos && line.find(L"runtime_1") == std::wstring::npos &&
            line.find(L"MSG: Install") == std::wstring::npos) {
            mainThread.push_back(line);
        }
    }
    using testing::StartsWith;
    EXPECT_THAT(mainThread,
                testing::ElementsAre(L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=2",
                                     StartsWith(L"[Info] wait_1 Took "), L"[Info] shell_2 RunShell Success, Error=0",
                                     StartsWith(L"[Info] shell_2 Took "), StartsWith(L"[Info] Run Took "),
                                     L"[Info] Kickoff End"));
    // The match above does not stop the test when it fails, so the size is asserted before
    // indexing.
    ASSERT_EQ(mainThread.size(), 7u);
    EXPECT_GE(TookMs(mainThread[2]), 290);
    const RunTimings timings = RunTimingsOf(log);
    // About 800 - 300 = 500 ms of the installer remain when the shell task begins to wait; the
    // bound of 300 leaves room for a slow start.
    EXPECT_GE(timings.prerequisiteWait, 300);
    // The wait task and the wait for the installer follow each other, so their times add up,
    // roughly 300 + 500 ms.
    EXPECT_GE(timings.run, timings.prerequisiteWait + 290);
    EXPECT_EQ(timings.reportWait, 0);

    // The prerequisite thread: its check, then the install's line and how long it took.
    const auto at = [&](const std::wstring& prefix) {
        // rfind with position 0 matches only at the start of a line. A missing line gives
        // allLines.size(), which is why installTook is checked against the size before it is used
        // as an index.
        return std::find_if(log.allLines.begin(), log.allLines.end(),
                            [&](const std::wstring& line) { return line.rfind(prefix, 0) == 0; }) -
               log.allLines.begin();
    };
    const auto check = at(L"[Info] Prerequisite Check Took ");
    const auto install = at(L"[Info] MSG: Install: name=Slow, ");
    const auto installTook = at(L"[Info] runtime_1 Install Took ");
    EXPECT_LT(check, install);
    EXPECT_EQ(installTook, install + 1);
    ASSERT_LT(installTook, static_cast<std::ptrdiff_t>(log.allLines.size()));
    EXPECT_GE(TookMs(log.allLines[installTook]), 790);
    // The shell task ran only after the install had finished, although wait_1 ran alongside it.
    EXPECT_LT(installTook, at(L"[Info] shell_2 RunShell"));
}

// The libraries a run loads only when a task or step needs them (launcher/base/Libraries.h),
// shlwapi among them: the launcher no longer uses it, and it would bring user32 along.
const std::vector<std::wstring> kDeferredLibraries = {
    L"user32.dll",  L"gdi32.dll",  L"msimg32.dll", L"gdiplus.dll",  L"ole32.dll", L"shell32.dll",
    L"shlwapi.dll", L"version.dll", L"wininet.dll", L"ws2_32.dll", L"iphlpapi.dll", L"bcrypt.dll"};

TEST_F(LogFileTest, AGameWithoutDialogMessageShellOrReportLoadsNoneOfTheirLibraries)
{
    // A copy, an INI edit, a program started directly, and a wait during which the test looks.
    GameFolder game;
    const std::wstring tool = PlaceRecorder(game.dir() + L"bin", L"tool.exe");
    WriteBytes(game.dir() + L"game.ini", "[Video]\r\nWidth=800\r\n");
    game.WriteConfig(kLoggedConfig + L"gid=7\r\n[file_1]\r\nsrc=game.ini\r\ndst=copy.ini\r\n"
                     L"[ini_2]\r\nsrc=game.ini\r\nskv1=Video$Width=1920\r\n[run_3]\r\nexe=bin\\tool.exe\r\n"
                     L"[wait_4]\r\ntime=3000\r\n");
    std::vector<std::wstring> modules;
    RunOptions options;
    options.whileRunning = [&](DWORD processId) {
        // Once the program is started, every task before the wait has run.
        ASSERT_TRUE(WaitFor([&] { return !ReadRecords(RecordFileOf(tool)).empty(); }));
        modules = ProcessModules(processId);
    };
    const RunResult run = RunProgram(game.exePath(), options);
    ASSERT_FALSE(run.timedOut);

    // Every Windows process has kernel32 loaded. Without this check an empty list would pass the
    // loop below.
    ASSERT_NE(std::find(modules.begin(), modules.end(), L"kernel32.dll"), modules.end()) << "no module list";
    for (const std::wstring& library : kDeferredLibraries) {
        EXPECT_EQ(std::find(modules.begin(), modules.end(), library), modules.end()) << Narrow(library) << " loaded";
    }
    // The copy and the single recorded start prove that the tasks really ran, so the missing
    // libraries are not due to a run that did nothing.
    EXPECT_TRUE(FileExists(game.dir() + L"copy.ini"));
    EXPECT_EQ(ReadRecords(RecordFileOf(tool)).size(), 1u);
}

TEST_F(LogFileTest, LogIsNamedAfterTheProgramFile)
{
    GameFolder game(L"StartGame.exe");
    game.WriteConfig(kLoggedConfig);
    ASSERT_EQ(RunProgram(game.exePath()).exitCode, 0u);
    EXPECT_TRUE(FileExists(game.dir() + L"gamepatch\\StartGame.log"));
    EXPECT_FALSE(FileExists(game.dir() + L"gamepatch\\Kickoff64.log"));
}

// The parameter interface is added alone because LogFileTest already brings testing::Test;
// TestWithParam would bring it a second time.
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

// Three ways to leave the log off: no key, the value 0, and the key set in a section other than
// [main].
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
    // The warning is searched for, so its place among the other lines is left open.
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"[Warning] Option --bapos Too Long, Ignored"), lines.end());
}

}  // namespace
