// Installing runtime packages: what is started (through Recorder.exe copies), in which folder,
// through the shell or directly, what is refused, and the whole prerequisite run of a game
// folder.
#include "app/prerequisites/Prerequisites.h"

#include "CaseNames.h"
#include "LoggedTest.h"
#include "Recorder.h"
#include "base/ScopeExit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// The section and check type are the same for each item because these tests hand the item straight
// to InstallRuntimeItem, with no check before it. Only the fields that shape the start and its log
// line vary.
RuntimeItem Installer(const std::wstring& instFile, const std::wstring& instParam, const std::wstring& name = L"Pkg")
{
    RuntimeItem item;
    item.section = L"runtime_1";
    item.checkType = kCheckFileExists;
    item.instName = name;
    item.instFile = instFile;
    item.instParam = instParam;
    return item;
}

// Gives the exact text expected in the log. The file is the full path of the installer, not the
// instFile of the config, and an empty param still leaves its label: name=Pkg, file=...\setup.exe,
// param=, code=0.
std::wstring InstallLine(const wchar_t* level, const std::wstring& name, const std::wstring& file,
                         const std::wstring& param, DWORD code)
{
    return std::wstring(L"[") + level + L"] MSG: Install: name=" + name + L", file=" + file + L", param=" + param +
           L", code=" + std::to_wstring(code);
}

// Creates one level only, so the parent must already be there. A failed ASSERT leaves just this
// helper; the calling test goes on and fails later.
void CreateFolder(const std::wstring& path)
{
    // GetLastError is read only when the create call has failed, so its value belongs to that
    // call. A folder that already exists is accepted.
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
}

using InstallTest = LoggedTest;

// ---- programs started directly ----

struct DirectCase {
    const wchar_t* name;
    // Relative to the test's folder, without a trailing backslash; the test joins it to the file
    // name itself.
    std::wstring folder;
    std::wstring file;
    std::wstring param;
    // Whether the game folder is passed to InstallRuntimeItem with its final backslash. The
    // expected path is the same either way.
    bool dirEndsWithBackslash;
    // What the recorder is told to return, and so what the log line must end with.
    DWORD exitCode;
};
KICKOFF_CASE_NAME(DirectCase, name)

class DirectInstallTest : public InstallTest, public testing::WithParamInterface<DirectCase> {};

TEST_P(DirectInstallTest, InstallerRunsQuotedInItsOwnFolderAndItsExitCodeIsLogged)
{
    const DirectCase& c = GetParam();
    CreateFolder(dir / c.folder);
    const std::wstring setup = PlaceRecorder(dir / c.folder, c.file);
    // Set before the install, since the recorder has ended by the time InstallRuntimeItem returns.
    SetRecorderExitCode(setup, c.exitCode);
    // What the first word of an unquoted "...\My Games\setup.exe" would start.
    const std::wstring decoy = PlaceRecorder(dir.path(), L"My.exe");

    const std::wstring gameDir = c.dirEndsWithBackslash ? dir.path() : dir.path().substr(0, dir.path().size() - 1);
    InstallRuntimeItem(Installer(c.folder + L"\\" + c.file, c.param), gameDir);

    // A record here would mean that the path was passed without quotes and Windows stopped at the
    // first blank.
    EXPECT_TRUE(ReadRecords(RecordFileOf(decoy)).empty());
    const std::vector<RecordedStart> starts = ReadRecords(RecordFileOf(setup));
    // Fatal, because the lines below index the first record.
    ASSERT_EQ(starts.size(), 1u);
    // The blank after the closing quote stays even when there are no parameters, so that case
    // expects a command line that ends in a blank.
    EXPECT_EQ(starts[0].commandLine, L"\"" + setup + L"\" " + c.param);
    EXPECT_EQ(starts[0].currentDir, dir / c.folder);
    // The recorder's parent is this very process, which shows that no shell or helper process
    // stood in between.
    EXPECT_EQ(starts[0].parentProcessId, GetCurrentProcessId());
    // A program that ran is an Info line whatever it returned; 1603 and 3010 are logged at the
    // same level as 0. Error is kept for programs that did not start.
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{InstallLine(L"Info", L"Pkg", setup, c.param, c.exitCode)});
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DirectInstallTest,
    testing::Values(DirectCase{L"setup /q", L"redist", L"setup.exe", L"/q", true, 0},
                    DirectCase{L"folder with a blank", L"My Games", L"setup.exe", L"/q", true, 1603},
                    DirectCase{L"blanks in name and parameters", L"My Games", L"vc redist.exe",
                               L"/install /quiet /log \"C:\\a b.txt\"", true, 3010},
                    DirectCase{L"no parameters", L"redist", L"vcredist_x64.exe", L"", true, 0},
                    DirectCase{L"dir without backslash", L"redist", L"setup.exe", L"/q", false, 0}));

struct MissingCase {
    const wchar_t* name;
    std::wstring instFile;
    // The Win32 error of the failed start. It takes the place in the log line where an exit code
    // would stand.
    DWORD code;
};
KICKOFF_CASE_NAME(MissingCase, name)

class MissingInstallerTest : public InstallTest, public testing::WithParamInterface<MissingCase> {};

TEST_P(MissingInstallerTest, MissingInstallerIsAnErrorLine)
{
    // With redist present, the first case lacks only the file and the second lacks the folder as
    // well, which is what separates the two error codes.
    CreateFolder(dir / L"redist");
    InstallRuntimeItem(Installer(GetParam().instFile, L"/q"), dir.path());
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{
                              InstallLine(L"Error", L"Pkg", dir / GetParam().instFile, L"/q", GetParam().code)});
}

INSTANTIATE_TEST_SUITE_P(Paths, MissingInstallerTest,
                         testing::Values(MissingCase{L"file", L"redist\\setup.exe", ERROR_FILE_NOT_FOUND},
                                         MissingCase{L"folder", L"none\\setup.exe", ERROR_PATH_NOT_FOUND}));

// The installer path holds at most 259 characters and the command line 519. A recorder lies
// at the path the first pathChars characters name (at most 259), so that a path cut to fit
// would start it.
struct CapacityCase {
    const wchar_t* name;
    // Length of the whole installer path, test folder included, without quotes.
    std::size_t pathChars;
    std::size_t commandChars;  // 0: no parameters
    // The error code expected in the log line when nothing may be started.
    DWORD refusedCode;         // 0: the installer starts
};
KICKOFF_CASE_NAME(CapacityCase, name)

class CapacityTest : public InstallTest, public testing::WithParamInterface<CapacityCase> {};

TEST_P(CapacityTest, OverlongInstallerIsRefusedNeverCut)
{
    const CapacityCase& c = GetParam();
    // For the case of 260 the recorder lies at the path of 259 characters, exactly where a cut
    // path would end.
    const std::size_t placedChars = std::min<std::size_t>(c.pathChars, 259);
    // The lengths are unsigned, so a test folder that is too long would wrap round in the
    // subtraction below. The check leaves room for .exe and at least one letter before it.
    ASSERT_GT(placedChars, dir.path().size() + 4);
    // Fills the path up to the wanted length. With a test folder of 40 characters and 259 wanted,
    // the name is 215 times r plus .exe, and 40 + 219 gives 259.
    const std::wstring name = std::wstring(placedChars - dir.path().size() - 4, L'r') + L".exe";
    const std::wstring placed = PlaceRecorder(dir.path(), name);
    ASSERT_EQ(placed.size(), placedChars);
    // Adds the characters beyond 259, if there are any. For 260 that is one x after .exe, so the
    // full path names no file while its first 259 characters name the recorder.
    const std::wstring instFile = name + std::wstring(c.pathChars - placedChars, L'x');
    const std::wstring installer = dir.path() + instFile;
    // The 4 stands for two quotes, the blank and the slash. For a path of 200 and a line of 519,
    // 315 times p are added: 202 quoted, 1 blank and 316 of parameters make 519.
    const std::wstring param =
        c.commandChars == 0 ? L"" : L"/" + std::wstring(c.commandChars - installer.size() - 4, L'p');

    InstallRuntimeItem(Installer(instFile, param), dir.path());

    const std::vector<RecordedStart> starts = ReadRecords(RecordFileOf(placed));
    if (c.refusedCode == 0) {
        ASSERT_EQ(starts.size(), 1u);
        // Without parameters the line is the path plus two quotes and the blank, so 262 characters
        // for a path of 259.
        EXPECT_EQ(starts[0].commandLine.size(), c.commandChars == 0 ? installer.size() + 3 : c.commandChars);
        EXPECT_EQ(starts[0].commandLine, L"\"" + installer + L"\" " + param);
        EXPECT_EQ(LogLines(), std::vector<std::wstring>{InstallLine(L"Info", L"Pkg", installer, param, 0)});
    } else {
        // Nothing ran, not even the recorder at the shortened path, and the log still shows path
        // and parameters in full.
        EXPECT_TRUE(starts.empty());
        EXPECT_EQ(LogLines(),
                  std::vector<std::wstring>{InstallLine(L"Error", L"Pkg", installer, param, c.refusedCode)});
    }
}

// Each limit is tried at its last accepted length and one above it. The path of 260 has a command
// line of only 263 characters, so the path limit alone refuses it, and the two limits report
// different codes.
INSTANTIATE_TEST_SUITE_P(Limits, CapacityTest,
                         testing::Values(CapacityCase{L"path of 259", 259, 0, 0},
                                         CapacityCase{L"path of 260", 260, 0, ERROR_FILENAME_EXCED_RANGE},
                                         CapacityCase{L"command line of 519", 200, 519, 0},
                                         CapacityCase{L"command line of 520", 200, 520, ERROR_INSUFFICIENT_BUFFER}));

// ---- packages opened through the shell ----

// Points the open verb of Windows Installer packages at another command for a test's duration
// and puts the seat's own back afterwards. This Wine looks the verb up in HKEY_CLASSES_ROOT
// only (a per-user override is not seen), and its own command has no %*: parameters would be
// dropped, so the stand-in passes them on.
class MsiOpenVerb {
public:
    // Finds the class that .msi files belong to, saves the type and bytes of its open command, and
    // only then writes the new command. Saving has to come first, as the destructor has nothing
    // else to restore from.
    explicit MsiOpenVerb(const std::wstring& command)
    {
        wchar_t progId[256] = {};
        // RegGetValueW takes the size of the buffer in bytes and replaces it with the size of the
        // data.
        DWORD bytes = sizeof(progId);
        if (RegGetValueW(HKEY_CLASSES_ROOT, L".msi", nullptr, RRF_RT_REG_SZ, nullptr, progId, &bytes) !=
            ERROR_SUCCESS) {
            wcscpy(progId, L"Msi.Package");
        }
        key_ = std::wstring(progId) + L"\\shell\\Open\\command";
        // The call above changed bytes. The next call passes no buffer and only asks for size and
        // type.
        bytes = 0;
        // RRF_NOEXPAND keeps variables such as %SystemRoot% as they are written. Expanded text
        // would otherwise be put back in place of the original.
        if (RegGetValueW(HKEY_CLASSES_ROOT, key_.c_str(), nullptr, RRF_RT_ANY | RRF_NOEXPAND, &type_, nullptr,
                         &bytes) == ERROR_SUCCESS) {
            original_.resize(bytes);
            // had_ becomes true only when the data itself was read, so the destructor does not
            // write back a buffer that was never filled.
            had_ = RegGetValueW(HKEY_CLASSES_ROOT, key_.c_str(), nullptr, RRF_RT_ANY | RRF_NOEXPAND, &type_,
                                original_.data(), &bytes) == ERROR_SUCCESS;
            // Trimmed to the size the second read reported, since the destructor writes back the
            // whole vector.
            original_.resize(bytes);
        }
        // The size is in bytes and includes the terminating null: a command of 10 characters takes
        // 22. EXPECT is used because gtest's ASSERT macros cannot be used in a constructor.
        EXPECT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, key_.c_str(), nullptr, REG_SZ, command.c_str(),
                                  static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    // Puts back the saved bytes under their saved type. If there was no value before, only the
    // value is deleted, not the key.
    ~MsiOpenVerb()
    {
        if (had_) {
            RegSetKeyValueW(HKEY_CLASSES_ROOT, key_.c_str(), nullptr, type_, original_.data(),
                            static_cast<DWORD>(original_.size()));
        } else {
            RegDeleteKeyValueW(HKEY_CLASSES_ROOT, key_.c_str(), nullptr);
        }
    }
    // A copy would restore the verb a second time, and could do so while the other object still
    // needs its own command.
    MsiOpenVerb(const MsiOpenVerb&) = delete;
    MsiOpenVerb& operator=(const MsiOpenVerb&) = delete;

private:
    std::wstring key_;
    // The registry type of the original value, which may be REG_EXPAND_SZ; written back with
    // another type, its variables would no longer be expanded.
    DWORD type_ = REG_SZ;
    std::vector<BYTE> original_;
    bool had_ = false;
};

class MsiPackageTest : public InstallTest, public testing::WithParamInterface<const wchar_t*> {};

TEST_P(MsiPackageTest, PackageIsOpenedThroughTheShellWithItsParameters)
{
    const std::wstring msiexec = PlaceRecorder(dir / L"tools", L"msiexec.exe");
    SetRecorderExitCode(msiexec, 1641);
    // Lives until the end of the test, so the verb is in place while the package is opened. %1 is
    // quoted because the package path holds a blank.
    const MsiOpenVerb verb(L"\"" + msiexec + L"\" /i \"%1\" %*");
    CreateFolder(dir / L"My Games");
    const std::wstring package = dir / (std::wstring(L"My Games\\") + GetParam());
    WriteBytes(package, "not a real package: the stand-in only records its start");

    InstallRuntimeItem(Installer(std::wstring(L"My Games\\") + GetParam(), L"/qn REBOOT=ReallySuppress"), dir.path());

    const std::vector<RecordedStart> starts = ReadRecords(RecordFileOf(msiexec));
    ASSERT_EQ(starts.size(), 1u);
    // The shell filled %1 with the full package path and %* with the parameters, so both reached
    // the command.
    EXPECT_EQ(starts[0].commandLine, L"\"" + msiexec + L"\" /i \"" + package + L"\" /qn REBOOT=ReallySuppress");
    // The shell is given no folder: the package starts in the launcher's.
    EXPECT_EQ(starts[0].currentDir, CurrentDirectory());
    // The line comes after the end of the stand-in: its exit code is in it.
    EXPECT_EQ(LogLines(),
              std::vector<std::wstring>{InstallLine(L"Info", L"Pkg", package, L"/qn REBOOT=ReallySuppress", 1641)});
}

// The second name has its extension in capitals: the choice of the shell must not depend on letter
// case.
INSTANTIATE_TEST_SUITE_P(Names, MsiPackageTest, testing::Values(L"vc_redist.msi", L"DIRECTX.MSI"));

TEST_F(InstallTest, WinesOwnMsiexecRefusesAPackageThatIsNotOneAndTheLineSaysSo)
{
    CreateFolder(dir / L"redist");
    const std::wstring package = dir / L"redist\\broken.msi";
    WriteBytes(package, "not a Windows Installer package");

    InstallRuntimeItem(Installer(L"redist\\broken.msi", L"/qn"), dir.path());

    const std::vector<std::wstring> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    // The code is not known beforehand, so the expected line is built with code 0 and its last
    // digit dropped. What is left ends in code= and must be the beginning of the logged line; the
    // digits after it are the code.
    const std::wstring withCodeZero = InstallLine(L"Info", L"Pkg", package, L"/qn", 0);
    const std::wstring start = withCodeZero.substr(0, withCodeZero.size() - 1);
    ASSERT_EQ(lines[0].rfind(start, 0), 0u) << Narrow(lines[0]);
    // msiexec's own failure code, not the 0 of a shell that started it.
    EXPECT_NE(std::stoul(lines[0].substr(start.size())), 0ul) << Narrow(lines[0]);
}

TEST_F(InstallTest, DotNetSetupIsStartedThroughTheShellInAnyLetterCase)
{
    CreateFolder(dir / L"redist");
    const std::wstring setup = PlaceRecorder(dir / L"redist", L"DotNetFx.EXE");
    // A value other than 0, so that the log line can only be right if the launcher waited for the
    // program and read its exit code.
    SetRecorderExitCode(setup, 7);

    InstallRuntimeItem(Installer(L"redist\\DotNetFx.EXE", L"/q /norestart"), dir.path());

    const std::vector<RecordedStart> starts = ReadRecords(RecordFileOf(setup));
    ASSERT_EQ(starts.size(), 1u);
    // Started directly it would run in its own folder; the shell is given none.
    EXPECT_EQ(starts[0].currentDir, CurrentDirectory());
    // Backs up the comparison above, which would prove nothing if the launcher itself ran in the
    // redist folder.
    EXPECT_NE(starts[0].currentDir, dir / L"redist");
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{InstallLine(L"Info", L"Pkg", setup, L"/q /norestart", 7)});
}

// ---- the whole prerequisite run of a game folder ----

class PrerequisiteRunTest : public InstallTest {
protected:
    void SetUp() override
    {
        // gtest calls only the most derived SetUp, so the base one has to be called here.
        InstallTest::SetUp();
        CreateFolder(dir / L"gamepatch");
    }
    // Must be called before RunPrerequisites, which finds the file through the game folder it is
    // given.
    void WriteConfig(const std::wstring& text) { WriteUtf16(dir / L"gamepatch\\gconfig.ini", text); }
};

TEST_F(PrerequisiteRunTest, EveryCheckComesBeforeTheFirstInstaller)
{
    // The first installer leaves the file the second item looks for; the second is installed
    // all the same, as the seat was before any installer ran.
    const std::wstring records = dir / L"installs.record";
    // Both recorders write to one file in place of a file each, so the order of their starts can
    // be read from it.
    ASSERT_TRUE(SetEnvironmentVariableW(record::kFileVariable, records.c_str()));
    // Children inherit the environment of this process, so a variable left set would redirect the
    // recorders of later tests.
    const auto unset = ScopeExit([] { SetEnvironmentVariableW(record::kFileVariable, nullptr); });
    const std::wstring first = PlaceRecorder(dir / L"gamepatch", L"first.exe");
    const std::wstring second = PlaceRecorder(dir / L"gamepatch", L"second.exe");
    // The record file is also the checkPath of both items. It is missing while the checks run and
    // appears with the first start, so a check made between the installs would find the second
    // item present.
    WriteConfig(L"[runtime_1]\r\ncheckType=3\r\ncheckPath=" + records +
                L"\r\ninstName=First\r\ninstFile=gamepatch\\first.exe\r\n"
                L"[runtime_2]\r\ncheckType=3\r\ncheckPath=" +
                records + L"\r\ninstName=Second\r\ninstFile=gamepatch\\second.exe\r\ninstParam=/s\r\n");

    RunPrerequisites(GameFolder(dir.path()));

    const std::vector<RecordedStart> starts = ReadRecords(records);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].modulePath, first);
    EXPECT_EQ(starts[1].modulePath, second);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the commas
    // inside the braces.
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{InstallLine(L"Info", L"First", first, L"", 0),
                                                     InstallLine(L"Info", L"Second", second, L"/s", 0)}));
}

TEST_F(PrerequisiteRunTest, EachItemIsCheckedAndOnlyTheMissingOnesInstalled)
{
    const std::wstring present = PlaceRecorder(dir / L"gamepatch", L"present.exe");
    const std::wstring nameless = PlaceRecorder(dir / L"gamepatch", L"nameless.exe");
    const std::wstring wanted = PlaceRecorder(dir / L"gamepatch", L"wanted.exe");
    SetRecorderExitCode(wanted, 5);
    // Item 1 is present through its first alternative. Item 2 has only empty alternatives, and its
    // installer does not exist. Item 3 searches by name but has none. Item 4 fails its version
    // comparison and is installed. There is no runtime_5, so the list ends before runtime_6.
    WriteConfig(L"[main]\r\nwrite_log=1\r\n"
                L"[runtime_1]\r\ncheckType=3\r\ncheckPath=" +
                dir.path() + L"gamepatch|" + dir.path() +
                L"none\r\ninstName=Here\r\ninstFile=gamepatch\\present.exe\r\n"
                L"[runtime_2]\r\ncheckType=2\r\ncheckPath=|\r\ninstName=Lost\r\ninstFile=gamepatch\\lost.exe\r\n"
                L"[runtime_3]\r\ncheckType=5\r\ninstFile=gamepatch\\nameless.exe\r\n"
                L"[runtime_4]\r\ncheckType=1\r\ncheckPath=" +
                present +
                L"\r\ncheckVerion=1.0.0.0\r\ninstName=Wanted\r\ninstFile=gamepatch\\wanted.exe\r\n"
                L"instParam=/passive\r\n"
                L"[runtime_6]\r\ncheckType=3\r\ninstName=Never read\r\n");

    RunPrerequisites(GameFolder(dir.path()));

    EXPECT_TRUE(ReadRecords(RecordFileOf(present)).empty());
    // A skipped item is not installed either, although its installer lies ready.
    EXPECT_TRUE(ReadRecords(RecordFileOf(nameless)).empty());
    EXPECT_EQ(ReadRecords(RecordFileOf(wanted)).size(), 1u);
    // All check lines come before all install lines. That is why the line of runtime_3 stands
    // above the one for Lost, which is runtime_2.
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{
                              L"[Info] MSG: lib=Here, module already installed.",
                              L"[Error] MSG: runtime_3 Has No instName To Look For, Item Skipped",
                              InstallLine(L"Error", L"Lost", dir / L"gamepatch\\lost.exe", L"", ERROR_FILE_NOT_FOUND),
                              InstallLine(L"Info", L"Wanted", wanted, L"/passive", 5),
                          }));
}

TEST_F(PrerequisiteRunTest, TheCheckAndEachInstallSayHowLongTheyTook)
{
    const std::wstring present = PlaceRecorder(dir / L"gamepatch", L"present.exe");
    const std::wstring slow = PlaceRecorder(dir / L"gamepatch", L"slow.exe");
    // Makes the recorder sleep for 300 ms, so that the install has a known shortest duration.
    ASSERT_TRUE(SetEnvironmentVariableW(record::kSleepVariable, L"300"));
    const auto unset = ScopeExit([] { SetEnvironmentVariableW(record::kSleepVariable, nullptr); });
    WriteConfig(L"[runtime_1]\r\ncheckType=3\r\ncheckPath=" + present +
                L"\r\ninstName=Here\r\ninstFile=gamepatch\\present.exe\r\n"
                L"[runtime_2]\r\ncheckType=3\r\ncheckPath=" +
                dir.path() + L"none\r\ninstName=Slow\r\ninstFile=gamepatch\\slow.exe\r\n");

    RunPrerequisites(GameFolder(dir.path()));

    // This test reads the log file itself, because it needs the timing lines as well; the logger
    // is closed first.
    Logger::Instance().Close();
    const LogContents log = ReadLog(logPath);
    ASSERT_EQ(log.allLines.size(), 4u);
    EXPECT_EQ(log.allLines[0], L"[Info] MSG: lib=Here, module already installed.");
    EXPECT_THAT(log.allLines[1], testing::StartsWith(L"[Info] Prerequisite Check Took "));
    // The check may well finish within the same millisecond, so 0 is accepted.
    EXPECT_GE(TookMs(log.allLines[1]), 0);
    EXPECT_EQ(log.allLines[2], InstallLine(L"Info", L"Slow", slow, L"", 0));
    EXPECT_THAT(log.allLines[3], testing::StartsWith(L"[Info] runtime_2 Install Took "));
    // Slightly below the 300 ms of sleep, to leave room for the rounding of the clocks. There is
    // no upper bound, as a busy machine may take longer.
    EXPECT_GE(TookMs(log.allLines[3]), 290);
}

}  // namespace
