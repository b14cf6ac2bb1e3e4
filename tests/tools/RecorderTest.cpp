// Recorder.exe records every field of its start, wherever a copy of it is placed.
#include "Recorder.h"

#include "TestFiles.h"
#include "base/Handles.h"
#include "base/ScopeExit.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// The defaults describe a program that could not be started. An exit code of 0 therefore means
// something only when started is true, which is why the tests check started first.
struct Finished {
    bool started = false;
    DWORD exitCode = 0;
    DWORD processId = 0;
};

// Starts a program with a full command line in a working folder and waits for its end.
Finished StartAndWait(const std::wstring& exe, std::wstring commandLine, const std::wstring& folder)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    UniqueProcessInfo started;
    Finished finished;
    // The command line is taken by value because CreateProcessW may write into the buffer it is
    // given. The null environment argument lets the child inherit this process's variables, which
    // is how SetVariable reaches the recorder.
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        started.put())) {
        return finished;
    }
    finished.started = true;
    finished.processId = started.processId();
    // A program still running after 30 seconds is ended with code 1, so that a hanging child
    // cannot block the test run.
    if (WaitForSingleObject(started.process(), 30000) != WAIT_OBJECT_0) {
        TerminateProcess(started.process(), 1);
    }
    GetExitCodeProcess(started.process(), &finished.exitCode);
    return finished;
}

// Sets an environment variable for the rest of the scope (the recorder inherits it).
[[nodiscard]] auto SetVariable(const wchar_t* name, const std::wstring& value)
{
    SetEnvironmentVariableW(name, value.c_str());
    // The guard deletes the variable and does not bring back an earlier value. It holds only the
    // name's pointer, so that text must outlive it, and the caller must keep the guard in a named
    // variable or the deletion happens at once.
    return ScopeExit([name] { SetEnvironmentVariableW(name, nullptr); });
}

TEST(RecorderTest, RecordsEveryFieldBesideItselfAndExitsWithTheCodeOfItsFile)
{
    TempDir dir;
    const std::wstring setup = PlaceRecorder(dir / L"Game Setup", L"setup.exe");
    // The code is put in a file beside the program, which the recorder reads before it looks at
    // the environment.
    SetRecorderExitCode(setup, 3010);
    const std::wstring work = dir / L"work folder";
    CreateDirectoryW(work.c_str(), nullptr);
    // Characters a command line may hold: blanks, quotes, non-ASCII text, a line break.
    const std::wstring commandLine = L"\"" + setup + L"\" /S \"--dir=D:\\游戏 目录\" \\\"x\\\" a\tb\nc";

    const Finished finished = StartAndWait(setup, commandLine, work);
    ASSERT_TRUE(finished.started) << "error " << GetLastError();
    EXPECT_EQ(finished.exitCode, 3010u);

    const std::vector<RecordedStart> records = ReadRecords(RecordFileOf(setup));
    ASSERT_EQ(records.size(), 1u);
    // The line must come back character for character. The recorder ends its fields with null
    // characters, so the blanks, quotes and line break inside this one do not split it.
    EXPECT_EQ(records[0].commandLine, commandLine);
    EXPECT_EQ(records[0].currentDir, dir / L"work folder");
    EXPECT_EQ(records[0].parentProcessId, GetCurrentProcessId());
    EXPECT_EQ(records[0].modulePath, setup);
}

TEST(RecorderTest, EnvironmentNamesTheRecordFileAndTheExitCode)
{
    TempDir dir;
    const std::wstring cmd = PlaceRecorder(dir.path(), L"cmd.exe");
    const std::wstring recordFile = dir / L"starts.record";
    auto file = SetVariable(record::kFileVariable, recordFile);
    auto exit = SetVariable(record::kExitVariable, L"7");

    // Two starts append two records, in order.
    for (const wchar_t* argument : {L"/c first", L"/c second"}) {
        // The program is chosen by its full path, not by the command line, so "cmd.exe /c first"
        // starts the recorder's copy and not the system's interpreter.
        const Finished finished = StartAndWait(cmd, L"cmd.exe " + std::wstring(argument), dir.path());
        ASSERT_TRUE(finished.started);
        EXPECT_EQ(finished.exitCode, 7u);
    }
    // A record file named by the variable replaces the one beside the program; it is not written
    // in addition.
    EXPECT_FALSE(FileExists(RecordFileOf(cmd)));
    const std::vector<RecordedStart> records = ReadRecords(recordFile);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].commandLine, L"cmd.exe /c first");
    EXPECT_EQ(records[1].commandLine, L"cmd.exe /c second");
    for (const RecordedStart& start : records) {
        // The recorded folder has no trailing backslash while the temporary folder's path has one,
        // so it is added before comparing.
        EXPECT_EQ(start.currentDir + L"\\", dir.path());
        EXPECT_EQ(start.parentProcessId, GetCurrentProcessId());
        EXPECT_EQ(start.modulePath, cmd);
    }
}

TEST(RecorderTest, WithoutACodeItExitsWithZeroAndItCanBeToldToWait)
{
    TempDir dir;
    const std::wstring exe = PlaceRecorder(dir.path(), L"tool.exe");
    auto sleep = SetVariable(record::kSleepVariable, L"400");
    const DWORD begin = GetTickCount();
    const Finished finished = StartAndWait(exe, L"\"" + exe + L"\"", dir.path());
    // Unsigned subtraction gives the right span even if the tick counter wraps to 0 between the
    // two readings.
    const DWORD elapsed = GetTickCount() - begin;
    ASSERT_TRUE(finished.started);
    // With neither an exit file nor the exit variable, the recorder's code stays 0.
    EXPECT_EQ(finished.exitCode, 0u);
    EXPECT_GE(elapsed, 400u);
    EXPECT_EQ(ReadRecords(RecordFileOf(exe)).size(), 1u);
}

TEST(RecorderTest, NoRecordFileMeansNoStarts)
{
    TempDir dir;
    // A missing file reads as an empty list, so a test can expect zero starts without first
    // checking that the file exists.
    EXPECT_TRUE(ReadRecords(dir / L"none.record").empty());
}

}  // namespace
