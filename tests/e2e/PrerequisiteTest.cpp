// Runtime packages in a real run: the installer the reported Windows version picks, and which
// tasks wait for the prerequisite thread.
#include "CaseNames.h"
#include "Recorder.h"
#include "SeatTest.h"
#include "base/ScopeExit.h"

#include <algorithm>

using namespace kickoff;
using namespace kickoff::test;

namespace {

std::wstring InstallLine(const std::wstring& name, const std::wstring& file, const std::wstring& param, DWORD code)
{
    return L"[Info] MSG: Install: name=" + name + L", file=" + file + L", param=" + param + L", code=" +
           std::to_wstring(code);
}

std::ptrdiff_t IndexOf(const std::vector<std::wstring>& lines, const std::wstring& line)
{
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
}

// Makes this Wine report a Windows version to the programs of one file name
// (HKCU\Software\Wine\AppDefaults\<name>, value Version) for the object's life. Each process
// reads it when it starts, so the real program is run; no other program sees the change.
class ReportedWindowsVersion {
public:
    ReportedWindowsVersion(const std::wstring& exeName, const std::wstring& version)
        : key_(L"Software\\Wine\\AppDefaults\\" + exeName)
    {
        EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), L"Version", REG_SZ, version.c_str(),
                                  static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    ~ReportedWindowsVersion() { RegDeleteKeyW(HKEY_CURRENT_USER, key_.c_str()); }
    ReportedWindowsVersion(const ReportedWindowsVersion&) = delete;
    ReportedWindowsVersion& operator=(const ReportedWindowsVersion&) = delete;

private:
    std::wstring key_;
};

struct WindowsVersionCase {
    const wchar_t* name;
    std::wstring version;  // Wine's name of a Windows version
    bool win7Installer;    // the item names instFileWin7
    bool expectWin7Installer;
};
KICKOFF_CASE_NAME(WindowsVersionCase, name)

class WindowsVersionTest : public testing::TestWithParam<WindowsVersionCase> {
protected:
    void SetUp() override { client.StartMenuProcess(L"seatmenu64.exe"); }

    static constexpr const wchar_t* kExeName = L"PrereqGame.exe";
    CafeClient client;
    GameFolder game{kExeName};
};

TEST_P(WindowsVersionTest, Windows7InstallerFromVersion61On)
{
    const WindowsVersionCase& c = GetParam();
    const ReportedWindowsVersion reported(kExeName, c.version);
    const std::wstring oldSetup = PlaceRecorder(game.dir() + L"gamepatch", L"old.exe");
    const std::wstring newSetup = PlaceRecorder(game.dir() + L"gamepatch", L"new.exe");
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[runtime_1]\r\ncheckType=3\r\ncheckPath=" + game.dir() +
                     L"absent.dll\r\ninstName=Runtime\r\ninstFile=gamepatch\\old.exe\r\ninstParam=/old\r\n" +
                     (c.win7Installer ? L"instFileWin7=gamepatch\\new.exe\r\ninstParamWin7=\r\n" : L""));

    const RunResult run = RunProgram(game.exePath());
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);

    EXPECT_EQ(ReadRecords(RecordFileOf(oldSetup)).size(), c.expectWin7Installer ? 0u : 1u);
    EXPECT_EQ(ReadRecords(RecordFileOf(newSetup)).size(), c.expectWin7Installer ? 1u : 0u);
    const std::vector<std::wstring> lines = game.ReadLog().lines;
    const std::wstring install = c.expectWin7Installer ? InstallLine(L"Runtime", newSetup, L"", 0)
                                                       : InstallLine(L"Runtime", oldSetup, L"/old", 0);
    EXPECT_LT(IndexOf(lines, install), IndexOf(lines, L"[Info] Kickoff End")) << Narrow(install);
}

// This program declares Windows 10 in its manifest, so a seat on Windows 10 reports 10.0 to
// it: minor version 0, yet later than 6.1.
INSTANTIATE_TEST_SUITE_P(
    Versions, WindowsVersionTest,
    testing::Values(WindowsVersionCase{L"Vista", L"vista", true, false}, WindowsVersionCase{L"7", L"win7", true, true},
                    WindowsVersionCase{L"8", L"win8", true, true}, WindowsVersionCase{L"10", L"win10", true, true},
                    WindowsVersionCase{L"7 without a Windows 7 installer", L"win7", false, false},
                    WindowsVersionCase{L"8 without a Windows 7 installer", L"win8", false, false}));

using PrerequisiteThreadTest = SeatTest;

TEST_F(PrerequisiteThreadTest, FirstRunTaskWaitsForTheInstallerAndAMessageDoesNot)
{
    constexpr int kInstallMs = 6000;
    ASSERT_TRUE(SetEnvironmentVariableW(record::kSleepVariable, std::to_wstring(kInstallMs).c_str()));
    const auto unset = ScopeExit([] { SetEnvironmentVariableW(record::kSleepVariable, nullptr); });
    const std::wstring setup = PlaceRecorder(game.dir() + L"gamepatch", L"slow setup.exe");
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[runtime_1]\r\ncheckType=3\r\ncheckPath=" + game.dir() +
                     L"absent.dll\r\ninstName=Slow\r\ninstFile=gamepatch\\slow setup.exe\r\ninstParam=/q\r\n"
                     L"[msg_1]\r\ntxt=While installing\r\ncontinue=1\r\n[run_2]\r\nexe=gamepatch\\game.exe\r\n");

    const auto start = std::chrono::steady_clock::now();
    const RunResult run = Run();

    ASSERT_EQ(Texts(run), std::vector<std::wstring>{L"While installing"});
    // A box that waited would come after the installer's end, at least kInstallMs after the
    // installer started.
    EXPECT_LT(run.boxes[0].seenAt - start, std::chrono::milliseconds(kInstallMs));
    EXPECT_GE(run.elapsed, std::chrono::milliseconds(kInstallMs));
    EXPECT_EQ(ReadRecords(RecordFileOf(setup)).size(), 1u);

    const std::vector<std::wstring> lines = game.ReadLog().lines;
    const auto runLine = std::find_if(lines.begin(), lines.end(), [](const std::wstring& line) {
        return line.find(L"] run_2 ") != std::wstring::npos;
    });
    ASSERT_NE(runLine, lines.end());
    EXPECT_LT(IndexOf(lines, InstallLine(L"Slow", setup, L"/q", 0)), runLine - lines.begin());
}

}  // namespace
