// File tasks run by the real program: the version filter against the version Wine reports,
// the game's own folder guarded from deletion and moves, and a task on its own thread.
#include "FileTrees.h"
#include "SeatTest.h"
#include "base/Handles.h"

#include <gmock/gmock.h>

#include <string>

using namespace kickoff;
using namespace kickoff::test;
using testing::ElementsAre;
using testing::StartsWith;

namespace {

// Makes Wine report another Windows version to programs of one file name, for as long as
// the object lives (HKCU\Software\Wine\AppDefaults\<name>\Version); the key is removed again
// whatever happens, so no other program of the prefix sees the change.
class ReportedVersion {
public:
    ReportedVersion(const std::wstring& exeName, const std::wstring& version)
        : key_(L"Software\\Wine\\AppDefaults\\" + exeName)
    {
        UniqueKey key;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                            nullptr) != ERROR_SUCCESS ||
            RegSetValueExW(key.get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                           static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot set the reported Windows version";
        }
    }
    ~ReportedVersion() { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
    ReportedVersion(const ReportedVersion&) = delete;
    ReportedVersion& operator=(const ReportedVersion&) = delete;

private:
    std::wstring key_;
};

using FileTaskTest = SeatTest;

const std::wstring kOsFilterConfig = L"[main]\r\nwrite_log=1\r\n"
                                     L"[file_1]\r\nsrc=gamepatch\\seven.cfg\r\ndst=gamepatch\\seven.out\r\nos=1\r\n"
                                     L"[file_2]\r\nsrc=gamepatch\\ten.cfg\r\ndst=gamepatch\\ten.out\r\nos=2\r\n";

TEST_F(FileTaskTest, OsFilterFollowsTheVersionTheSeatReports)
{
    // The prefix reports Windows 7; a program named KickoffWin10.exe is told Windows 10.
    GameFolder win10Game(L"KickoffWin10.exe");
    ReportedVersion win10(L"KickoffWin10.exe", L"win10");
    for (const GameFolder* folder : {&game, &win10Game}) {
        folder->WriteConfig(kOsFilterConfig);
        WriteBytes(folder->dir() + L"gamepatch\\seven.cfg", "7");
        WriteBytes(folder->dir() + L"gamepatch\\ten.cfg", "10");
        const RunResult run = RunProgram(folder->exePath());
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
    }

    const std::wstring seven = game.dir() + L"gamepatch\\seven.";
    EXPECT_TRUE(FileExists(seven + L"out"));
    EXPECT_FALSE(FileExists(game.dir() + L"gamepatch\\ten.out"));
    EXPECT_THAT(game.ReadLog().lines,
                ElementsAre(L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=2",
                            StartsWith(L"[Info] file_1 CopyFiles Success, Fail Count 0, Error="),
                            L"[Info] file_2 Stop Task: 2, os version 6.1", L"[Info] Kickoff End"));

    EXPECT_FALSE(FileExists(win10Game.dir() + L"gamepatch\\seven.out"));
    EXPECT_TRUE(FileExists(win10Game.dir() + L"gamepatch\\ten.out"));
    // The run goes on past the stopped task.
    EXPECT_THAT(win10Game.ReadLog().lines,
                ElementsAre(L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=2",
                            L"[Info] file_1 Stop Task: 1, os version 10.0",
                            StartsWith(L"[Info] file_2 CopyFiles Success, Fail Count 0, Error="),
                            L"[Info] Kickoff End"));
}

TEST_F(FileTaskTest, GameFolderIsNeverDeletedNorMovedAway)
{
    DriveFolder elsewhere(L'E');
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n"
                     L"[file_1]\r\nop=5\r\n"
                     L"[file_2]\r\nsrc=.\r\nop=5\r\n"
                     L"[file_3]\r\nsrc=gamepatch\\..\r\nop=5\r\n"
                     L"[file_4]\r\ndst=" + elsewhere.path() + L"game\r\nop=4\r\n"
                     L"[file_5]\r\nsrc=.\r\ndst=" + elsewhere.path() + L"game\r\nop=3\r\n");
    Run();

    EXPECT_TRUE(FileExists(game.exePath()));
    EXPECT_TRUE(FileExists(game.configPath()));
    EXPECT_FALSE(FileExists(elsewhere / L"game"));
    const std::wstring dir = game.dir();
    EXPECT_THAT(game.ReadLog().lines,
                ElementsAre(L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=5",
                            L"[Error] file_2 Refused, Protected Folder : " + dir + L".",
                            L"[Error] file_3 Refused, Protected Folder : " + dir + L"gamepatch\\..",
                            L"[Error] file_4 Refused, Move Without src : " + dir,
                            L"[Error] file_5 Refused, Protected Folder : " + dir + L".", L"[Info] Kickoff End"));
}

TEST_F(FileTaskTest, TaskWithWaitZeroRunsBesideTheFollowingTasks)
{
    // Deleting a thousand files takes far longer than copying one: on a thread of its own the
    // deletion ends after the copy that follows it in the list, and the run waits for it.
    for (int i = 0; i < 1000; ++i) {
        WriteBytes(game.dir() + L"cache\\" + std::to_wstring(i % 10) + L"\\" + std::to_wstring(i) + L".bin", "x");
    }
    WriteBytes(game.dir() + L"gamepatch\\small.cfg", "small");
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n"
                     L"[file_1]\r\nsrc=cache\r\nop=5\r\nwait=0\r\n"
                     L"[file_2]\r\nsrc=gamepatch\\small.cfg\r\ndst=small.cfg\r\nop=2\r\n");
    Run();

    EXPECT_FALSE(FileExists(game.dir() + L"cache"));
    EXPECT_EQ(ReadBytes(game.dir() + L"small.cfg"), "small");
    EXPECT_THAT(game.ReadLog().lines,
                ElementsAre(L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=2",
                            StartsWith(L"[Info] file_2 CopyFiles Success, Fail Count 0, Error="),
                            L"[Info] file_1 Delete Directory Success, Fail Count 0 : " + game.dir() + L"cache",
                            L"[Info] Kickoff End"));
}

}  // namespace
