// The run task: what it starts for each kind of file, with which command line and working
// folder, whether it waits, the launch arguments it appends, and the limits it refuses past.
#include "tasks/system/RunExeTask.h"

#include "CaseNames.h"
#include "LaunchArguments.h"
#include "LoggedTest.h"
#include "Recorder.h"
#include "StartedPrograms.h"
#include "base/ScopeExit.h"
#include "base/LaunchContext.h"
#include "tasks/system/ProcessLaunch.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// A batch file (ANSI) of one line that starts `program` with `parameters`.
void WriteBatch(const std::wstring& path, const std::wstring& program, const std::string& parameters)
{
    // For a program C:\t\tool.exe and parameters %* the file holds @"C:\t\tool.exe" %* and a line
    // end. The @ keeps the interpreter from echoing the line, and the quotes keep a path with
    // blanks in one piece.
    std::string text = "@\"";
    text += Narrow(program);
    text += "\" ";
    text += parameters;
    text += "\r\n";
    WriteBytes(path, text);
}

// The tests share one path through the task: they place files below `dir`, call Run, then compare
// the recorder's records and the log. `dir` comes from the base class, so it exists before the two
// members below are initialised from it.
class RunExeTaskTest : public LoggedTest {
protected:
    // What a test started is gone before its folder is removed.
    void TearDown() override
    {
        // Windows does not delete the file of a running program, so this wait has to come before
        // the base class's TearDown. cmd.exe and wscript.exe are listed because they are the
        // processes that run batch files and scripts.
        EXPECT_TRUE(WaitForChildProcesses(GetCurrentProcessId(),
                                          {L"cmd.exe", L"wscript.exe", L"game.exe", L"setup.com", L"slow.exe"}));
        LoggedTest::TearDown();
    }

    // Runs the task as the runner does (last-error code cleared; the task lets the run go on),
    // made with the launch arguments `inputs` give its id.
    void Run(RunExeTask::Settings settings, std::int32_t id = 1, const TaskInputs& inputs = TaskInputs{ProgramGame()})
    {
        // Overwrites whatever the caller put into this setting: the texts depend on the task's id,
        // so a test chooses them through `inputs` alone.
        settings.launchArguments = LaunchArguments(id, inputs);
        // The id also makes the task's name, which the log lines begin with: id 2 logs as run_2,
        // so two runs in one test can be told apart.
        RunExeTask task(id, L"run_" + std::to_wstring(id), std::move(settings), inputs.game);
        // The expected lines spell out Error=0 for a success; a code left over from the test's
        // preparations must not get into them.
        SetLastError(ERROR_SUCCESS);
        // Tests in which nothing starts come through here as well, so this also holds the rule
        // that a failed start does not stop the run.
        EXPECT_EQ(task.Run(), Next::Go);
    }

    // Ends in a backslash so that file names can be appended directly. Only the path is made here;
    // a test creates the folder itself or has PlaceRecorder fill it.
    std::wstring game = dir / L"game\\";
    // Lies outside the game folder. Batch files and scripts cannot record anything themselves, so
    // they start this copy and its record shows what reached them.
    std::wstring tool = PlaceRecorder(dir / L"tools", L"tool.exe");
};

// ---- Kinds of file ----

enum class Kind { Recorder, Batch };

struct KindCase {
    const char* name;
    const wchar_t* file;  // placed in the game folder
    Kind kind;            // a copy of the recorder, or a batch file that starts it
    const wchar_t* step;  // the log line's step
    bool ownFolder;       // started in its own folder (else in the launcher's current one)
};
KICKOFF_CASE_NAME(KindCase, name)

class RunExeKindTest : public RunExeTaskTest, public testing::WithParamInterface<KindCase> {};

// `recorder` is the program whose record is read: the started file itself, or the tool when a
// batch file stands in between.
TEST_P(RunExeKindTest, StartsByKindInTheRightFolder)
{
    const KindCase& c = GetParam();
    const std::wstring path = game + c.file;
    std::wstring recorder = path;
    if (c.kind == Kind::Recorder) {
        PlaceRecorder(game, c.file);
    } else {
        CreateDirectoryW(game.c_str(), nullptr);
        // %* hands on all parameters as they were written, quotes included, so the tool's command
        // line can be compared in the same way as that of a program started directly.
        WriteBatch(path, tool, "%*");
        recorder = tool;
    }

    Run({.exe = path, .param = L"-a \"b c\""});

    // The settings do not ask to wait for the program's exit, so its record may not be written yet
    // when Run returns.
    const std::vector<RecordedStart> starts = WaitForRecords(RecordFileOf(recorder), 1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].commandLine, Quoted(recorder) + L" -a \"b c\"");
    // The recorded folder has no backslash at its end, so the one in `game` is cut off before
    // comparing.
    EXPECT_EQ(starts[0].currentDir, c.ownFolder ? game.substr(0, game.size() - 1) : CurrentDirectory());
    // RunBatch logs the bare path without parameters, while RunExe logs the quoted path followed
    // by them.
    const std::wstring logged = std::wstring(c.step) == L"RunBatch" ? path : Quoted(path) + L" -a \"b c\"";
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] run_1 " + std::wstring(c.step) +
                                                     L" Success, Error=0: " + logged}));
}

// The two batch extensions part ways: start.cmd is logged as RunExe and runs in its own folder,
// start.bat as RunBatch in the launcher's current folder. START.Bat shows that the comparison
// ignores case.
INSTANTIATE_TEST_SUITE_P(
    Files, RunExeKindTest,
    testing::Values(KindCase{"Program", L"game.exe", Kind::Recorder, L"RunExe", true},
                    KindCase{"ComProgram", L"setup.com", Kind::Recorder, L"RunExe", true},
                    KindCase{"CmdFileIsAProgram", L"start.cmd", Kind::Batch, L"RunExe", true},
                    KindCase{"BatchFileInTheCurrentFolder", L"start.bat", Kind::Batch, L"RunBatch", false},
                    KindCase{"BatchExtensionAnyCase", L"START.Bat", Kind::Batch, L"RunBatch", false}));

TEST_F(RunExeTaskTest, ScriptRunsInTheScriptHostWithoutParameters)
{
    CreateDirectoryW(game.c_str(), nullptr);
    const std::wstring script = game + L"setup.vbs";
    // The script reports what it got: the number of its arguments and its own path.
    WriteBytes(script, "Set shell = CreateObject(\"WScript.Shell\")\r\n"
                       "shell.Run \"\"\"" + Narrow(tool) +
                           "\"\" vbs \" & WScript.Arguments.Count & \" \" & WScript.ScriptFullName, 0, True\r\n");
    // Both sources of parameters are filled, the task's own -x and launch arguments that list id
    // 1, so that the count the script reports would show either one getting through.
    Run({.exe = script, .param = L"-x"}, 1, LaunchInputs("--bapos 5", {1}, "token", {1}));

    const std::vector<RecordedStart> starts = WaitForRecords(RecordFileOf(tool), 1);
    ASSERT_EQ(starts.size(), 1u);
    // The doubled quotes in the script come out as single ones around the tool's path. The 0 is
    // WScript.Arguments.Count: neither -x nor the launch arguments reached the script.
    EXPECT_EQ(starts[0].commandLine, Quoted(tool) + L" vbs 0 " + script);
    EXPECT_EQ(starts[0].currentDir, CurrentDirectory());
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] run_1 RunWscript Success, Error=0: " + script}));
}

TEST_F(RunExeTaskTest, EmptyExeIsTheLaunchersFolderWhichCannotStart)
{
    Run({.exe = L"", .param = L""});
    const std::vector<std::wstring> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::wstring prefix = L"[Info] run_1 RunExe Fail, Error=";
    // Has to be an ASSERT: on a line shorter than the prefix, the substr calls below would throw.
    ASSERT_EQ(lines[0].substr(0, prefix.size()), prefix);
    // The test leaves the exact code open and only rules out zero: a code of 5 gives "5:" here, no
    // error would give "0:".
    EXPECT_NE(lines[0].substr(prefix.size(), 2), L"0:");
    // The prefix holds no colon followed by a blank, so the first one found is the one after the
    // error code, and the rest of the line is the command line.
    EXPECT_EQ(lines[0].substr(lines[0].find(L": ") + 2), Quoted(ProgramGame().Root()));
}

TEST_F(RunExeTaskTest, MissingOrUnresolvableFileStartsNothing)
{
    Run({.exe = game + L"missing.exe", .param = L""});
    Run({.exe = L"%KICKOFF_NO_SUCH_VARIABLE%\\game.exe", .param = L""}, 2);
    // The missing file gives one line, the unknown variable two: the path replacement logs code
    // 203 (ERROR_ENVVAR_NOT_FOUND), then the task logs that it got no path. Neither run logs a
    // RunExe line, as no start was tried.
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{
                              L"[Error] run_1 File Not Exist: " + game + L"missing.exe",
                              L"[Error] ReplacePathVariable Get Environment Variable Fail ev=KICKOFF_NO_SUCH_VARIABLE, "
                              L"Error=203",
                              L"[Error] run_2 Get Path Fail : %KICKOFF_NO_SUCH_VARIABLE%\\game.exe"}));
}

// ---- Waiting ----

struct WaitCase {
    const char* name;
    bool waitProcessExit;
};
KICKOFF_CASE_NAME(WaitCase, name)

class RunExeWaitTest : public RunExeTaskTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(RunExeWaitTest, WaitsForTheProgramOnlyWhenAsked)
{
    // Has to be much longer than a plain start takes, since the case without waiting must return
    // before it has passed.
    constexpr DWORD kSleepMs = 1500;
    const std::wstring program = PlaceRecorder(game, L"slow.exe");
    SetRecorderExitCode(program, 3);  // an exit code that is not 0 still counts as a start
    // Must be set before Run, because a program gets its copy of the environment when it is
    // created.
    SetEnvironmentVariableW(record::kSleepVariable, std::to_wstring(kSleepMs).c_str());
    // Without this, recorders started by later tests in the same process would inherit the sleep
    // too.
    auto unset = ScopeExit([] { SetEnvironmentVariableW(record::kSleepVariable, nullptr); });

    const DWORD begin = GetTickCount();
    Run({.exe = program, .param = L"", .waitProcessExit = GetParam().waitProcessExit});
    const DWORD elapsed = GetTickCount() - begin;
    // Must be read before the wait on the next line, after which no slow.exe is left in either
    // case.
    const bool stillRunning = !ChildProcessIds(GetCurrentProcessId(), L"slow.exe").empty();
    ASSERT_TRUE(WaitForChildProcesses(GetCurrentProcessId(), L"slow.exe"));

    EXPECT_EQ(stillRunning, !GetParam().waitProcessExit);
    if (GetParam().waitProcessExit) {
        EXPECT_GE(elapsed, kSleepMs);
    } else {
        EXPECT_LT(elapsed, kSleepMs);
    }
    // The line is the same in both modes: the exit code 3 appears neither as the outcome nor as
    // the error.
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] run_1 RunExe Success, Error=0: " + Quoted(program)}));
}

INSTANTIATE_TEST_SUITE_P(Modes, RunExeWaitTest,
                         testing::Values(WaitCase{"WaitProcessExit", true}, WaitCase{"NoWait", false}));

// ---- Limits ----

struct LimitCase {
    const char* name;
    const wchar_t* file;
    std::size_t lineChars;  // the command line the task would build
    bool starts;
};
KICKOFF_CASE_NAME(LimitCase, name)

class RunExeLimitTest : public RunExeTaskTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(RunExeLimitTest, LongestCommandLineStartsOneMoreIsRefused)
{
    const LimitCase& c = GetParam();
    const std::wstring path = game + c.file;
    std::wstring recorder = path;
    if (std::wstring(c.file).ends_with(L".bat")) {
        CreateDirectoryW(game.c_str(), nullptr);
        // The batch file passes nothing on. The tool's record only tells whether the batch ran;
        // the long parameter matters just for the line that starts it.
        WriteBatch(path, tool, "");
        recorder = tool;
    } else {
        PlaceRecorder(game, c.file);
    }
    // With a path of 40 characters the frame is 43, so a 519 character line takes 476 letters. The
    // path must be shorter than the wanted line by at least 3, or the unsigned subtraction below
    // wraps around.
    const std::size_t frame = path.size() + 3;  // the quoted path and a blank
    const std::wstring param(c.lineChars - frame, L'p');

    Run({.exe = path, .param = param, .waitProcessExit = true});

    const std::vector<RecordedStart> starts = WaitForRecords(RecordFileOf(recorder), c.starts ? 1 : 0, 10000);
    EXPECT_EQ(starts.size(), c.starts ? 1u : 0u);
    const std::vector<std::wstring> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    // 122 is ERROR_INSUFFICIENT_BUFFER, the code StartProcess also sets for a command line that is
    // too long.
    const std::wstring outcome = c.starts ? L" Success, Error=0: " : L" Fail, Error=122: ";
    if (recorder == tool) {
        EXPECT_EQ(lines[0], L"[Info] run_1 RunBatch" + outcome + path);
    } else {
        EXPECT_EQ(lines[0], L"[Info] run_1 RunExe" + outcome + Quoted(path) + L" " + param);
    }
}

// Programs are bounded by kCommandLineChars, batch files by a much smaller limit written here as
// plain numbers, so a change to that limit has to be made in these rows by hand. Each pair sits
// directly on either side of its limit.
INSTANTIATE_TEST_SUITE_P(Lines, RunExeLimitTest,
                         testing::Values(LimitCase{"ProgramAtCapacity", L"game.exe", kCommandLineChars, true},
                                         LimitCase{"ProgramOneOver", L"game.exe", kCommandLineChars + 1, false},
                                         LimitCase{"BatchAtCapacity", L"start.bat", 519, true},
                                         LimitCase{"BatchOneOver", L"start.bat", 520, false}));

// ---- Launch arguments ----

struct RunParamCase {
    const char* name;
    std::string brightadPos;  // as the command line reading stores it
    IdList brightadPosIds;
    std::string transmit;
    IdList transmitIds;
    const wchar_t* param;
    const wchar_t* expected;  // for task id 4
};
KICKOFF_CASE_NAME(RunParamCase, name)

class BuildRunParamTest : public testing::TestWithParam<RunParamCase> {};

TEST_P(BuildRunParamTest, AppendsTheArgumentsOfListedIds)
{
    const RunParamCase& c = GetParam();
    const TaskInputs inputs = LaunchInputs(c.brightadPos, c.brightadPosIds, c.transmit, c.transmitIds);
    // LaunchArguments picks the texts whose list holds id 4; BuildRunParam then joins them to the
    // parameter.
    EXPECT_EQ(BuildRunParam(c.param, LaunchArguments(4, inputs)), c.expected);
}

// The order is parameter, position, transmit text, with a blank only between parts that are there:
// without a parameter the result starts at "--bapos 5". With nothing to add, even the two blanks
// in "-x  y" stay. In the last row the byte E9 becomes U+00E9, as in Windows-1252, and the & is
// not escaped at this stage.
INSTANTIATE_TEST_SUITE_P(
    Lists, BuildRunParamTest,
    testing::Values(
        RunParamCase{"NotListed", "--bapos 5", {3}, "token", {5}, L"-x", L"-x"},
        RunParamCase{"BothListed", "--bapos 5", {3, 4}, "token", {4}, L"-x", L"-x --bapos 5 token"},
        RunParamCase{"BothWithoutParam", "--bapos 5", {4}, "token", {4}, L"", L"--bapos 5 token"},
        RunParamCase{"PositionOnly", "--bapos 5", {4}, "token", {}, L"-x", L"-x --bapos 5"},
        RunParamCase{"TransmitOnly", "--bapos 5", {}, "token", {4}, L"-x", L"-x token"},
        RunParamCase{"TransmitListedButAbsent", "--bapos 5", {4}, "", {4}, L"-x", L"-x --bapos 5"},
        RunParamCase{"PositionListedButAbsent", "", {4}, "token", {4}, L"-x", L"-x token"},
        RunParamCase{"NothingGivenParamUnchanged", "", {4}, "", {4}, L"-x  y", L"-x  y"},
        RunParamCase{"AnsiTextIsWidened", "--bapos 5", {4}, "caf\xe9 & more", {4}, L"-x",
                     L"-x --bapos 5 caf\u00e9 & more"}));

// ---- Launch arguments through a batch file ----

struct BatchArgumentsCase {
    const char* name;
    const wchar_t* file;
    std::string transmit;  // "<decoy>" stands for a program that must never run
    std::wstring received;  // what the batch hands on, its first five parameters each quoted
};
KICKOFF_CASE_NAME(BatchArgumentsCase, name)

class RunBatchArgumentsTest : public RunExeTaskTest, public testing::WithParamInterface<BatchArgumentsCase> {};

TEST_P(RunBatchArgumentsTest, ReachTheBatchUnchangedAndRunNothingElse)
{
    const BatchArgumentsCase& c = GetParam();
    // A real program that records its start: if the interpreter acted on a separator in the text,
    // the decoy would leave a record. A name that could not run would prove nothing.
    const std::wstring decoy = PlaceRecorder(dir / L"tools", L"decoy.exe");
    const std::wstring path = game + c.file;
    CreateDirectoryW(game.c_str(), nullptr);
    // Each parameter in quotes, so that the batch itself passes them on as plain text.
    WriteBatch(path, tool, "\"%~1\" \"%~2\" \"%~3\" \"%~4\" \"%~5\"");
    std::string transmit = c.transmit;
    if (const std::size_t pos = transmit.find("<decoy>"); pos != std::string::npos) {
        // 7 is the length of the placeholder. The path goes in without quotes, so the expected
        // parameters count on a path free of blanks; the batch would split any other into several.
        transmit.replace(pos, 7, Narrow(decoy));
    }
    std::wstring received = c.received;
    if (const std::size_t pos = received.find(L"<decoy>"); pos != std::wstring::npos) {
        received.replace(pos, 7, decoy);
    }
    // Waiting for the interpreter to end matters for the decoy check below, which could otherwise
    // pass merely because it looked too early.
    Run({.exe = path, .param = L"", .waitProcessExit = true}, 1, LaunchInputs("", {}, transmit, {1}));

    const std::vector<RecordedStart> starts = WaitForRecords(RecordFileOf(tool), 1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].commandLine, Quoted(tool) + L" " + received);
    EXPECT_TRUE(ReadRecords(RecordFileOf(decoy)).empty());
}

// The batch splits at blanks: "go & <decoy> injected" fills four parameters and leaves the fifth
// as "". "a|<decoy>" has no blank and stays one. For the quoted part, %~1 strips the quotes and
// the batch's own line puts them back. The .cmd row covers the RunExe route, the others RunBatch.
INSTANTIATE_TEST_SUITE_P(
    Texts, RunBatchArgumentsTest,
    testing::Values(
        BatchArgumentsCase{"CommandSeparatorInBatch", L"start.bat", "go & <decoy> injected",
                           L"\"go\" \"&\" \"<decoy>\" \"injected\" \"\""},
        BatchArgumentsCase{"CommandSeparatorInCmdFile", L"start.cmd", "go && <decoy> injected",
                           L"\"go\" \"&&\" \"<decoy>\" \"injected\" \"\""},
        BatchArgumentsCase{"PipeAndRedirection", L"start.bat", "a|<decoy> >out <in",
                           L"\"a|<decoy>\" \">out\" \"<in\" \"\" \"\""},
        BatchArgumentsCase{"CaretsParenthesesAndBang", L"start.bat", "^x (y) !z!", L"\"^x\" \"(y)\" \"!z!\" \"\" \"\""},
        BatchArgumentsCase{"QuotedPartStaysWhole", L"start.bat", "\"a & b\" & <decoy>",
                           L"\"a & b\" \"&\" \"<decoy>\" \"\" \"\""}));

TEST_F(RunExeTaskTest, ArgumentsTheInterpreterWouldChangeStartNothing)
{
    CreateDirectoryW(game.c_str(), nullptr);
    // Both files would hand everything on to the tool, so a single empty record file shows that
    // neither of them ran.
    for (const wchar_t* file : {L"start.bat", L"start.cmd"}) {
        WriteBatch(game + file, tool, "%*");
    }
    // The text is refused as a whole: the batch is not started with the harmless position argument
    // alone, nor without arguments.
    Run({.exe = game + L"start.bat", .param = L"", .waitProcessExit = true}, 1,
        LaunchInputs("--bapos 5", {1, 2}, "50%PATH%", {1}));
    Run({.exe = game + L"start.cmd", .param = L"-x", .waitProcessExit = true}, 2,
        LaunchInputs("", {}, "two\nlines", {2}));
    EXPECT_TRUE(ReadRecords(RecordFileOf(tool)).empty());
    // Each run logs two lines, first the reason, then the step with 87, ERROR_INVALID_PARAMETER,
    // which AppendForCommandInterpreter sets for such text. The RunExe line ends in the task's own
    // -x; the refused arguments are not shown.
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{
                  L"[Error] run_1 Launch Arguments Hold % Or A Line Break, Not Started: " + game + L"start.bat",
                  L"[Info] run_1 RunBatch Fail, Error=87: " + game + L"start.bat",
                  L"[Error] run_2 Launch Arguments Hold % Or A Line Break, Not Started: " + game + L"start.cmd",
                  L"[Info] run_2 RunExe Fail, Error=87: " + Quoted(game + L"start.cmd") + L" -x"}));
}

}  // namespace
