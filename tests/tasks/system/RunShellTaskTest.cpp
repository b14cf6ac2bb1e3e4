// The shell task: its command handed to the system's command interpreter, up to the
// interpreter's parameter capacity.
#include "tasks/system/RunShellTask.h"

#include "CaseNames.h"
#include "LaunchArguments.h"
#include "LoggedTest.h"
#include "Recorder.h"
#include "StartedPrograms.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

struct ShellCase {
    const char* name;
    std::size_t runChars;  // length of the command text
    bool starts;
};
KICKOFF_CASE_NAME(ShellCase, name)

class RunShellTaskTest : public LoggedTest, public testing::WithParamInterface<ShellCase> {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(WaitForChildProcesses(GetCurrentProcessId(), L"cmd.exe"));
        LoggedTest::TearDown();
    }
};

TEST_P(RunShellTaskTest, InterpreterRunsTheCommandUpToItsCapacity)
{
    // Unquoted: the interpreter drops the outer quotes of a /c command holding more than two.
    const std::wstring tool = PlaceRecorder(dir.path(), L"tool.exe");
    std::wstring run = tool + L" shell ";
    run.append(GetParam().runChars - run.size(), L'w');
    RunShellTask task(1, L"shell_1", {.run = run, .show = SW_SHOWMINNOACTIVE}, ProgramGame());
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(task.Run(), Next::Go);

    const std::vector<RecordedStart> starts = WaitForRecords(RecordFileOf(tool), GetParam().starts ? 1 : 0, 10000);
    if (GetParam().starts) {
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].commandLine, run);
        EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] shell_1 RunShell Success, Error=0"}));
    } else {
        EXPECT_TRUE(starts.empty());
        EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] shell_1 RunShell Fail, Error=122"}));
    }
}

// "/c " and the command fill the interpreter's 1039 characters.
INSTANTIATE_TEST_SUITE_P(Lengths, RunShellTaskTest,
                         testing::Values(ShellCase{"Short", 100, true}, ShellCase{"AtCapacity", 1036, true},
                                         ShellCase{"OneOver", 1037, false}));

}  // namespace
