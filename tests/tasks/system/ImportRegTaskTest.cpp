// The reg task: a registry file imported by the system's Regedit.exe, directly or through its
// "_rg64" copy with the placeholders filled in; the values read back in the 64-bit view, which
// the 64-bit Regedit.exe writes.
#include "tasks/system/ImportRegTask.h"

#include "CafeClient.h"
#include "CaseNames.h"
#include "GameDisks.h"
#include "LaunchArguments.h"
#include "LoggedTest.h"
#include "RegistryKeys.h"
#include "StartedPrograms.h"
#include "base/LaunchContext.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

std::wstring Slashed(std::wstring text)
{
    std::replace(text.begin(), text.end(), L'\\', L'/');
    return text;
}

// The launcher's folder without its trailing backslash: what |gamepath| stands for.
std::wstring LauncherFolder()
{
    return ProgramGame().Root().substr(0, ProgramGame().Root().size() - 1);
}

class ImportRegTaskTest : public LoggedTest {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(WaitForChildProcesses(GetCurrentProcessId(), L"regedit.exe"));
        LoggedTest::TearDown();
    }

    // Runs the task and waits for the Regedit.exe it started.
    void Run(ImportRegTask::Settings settings)
    {
        ImportRegTask task(1, L"reg_1", std::move(settings), ProgramGame());
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(task.Run(), Next::Go);
        EXPECT_TRUE(WaitForChildProcesses(GetCurrentProcessId(), L"regedit.exe"));
    }

    // A registry file as Regedit exports one: UTF-16LE with a byte-order mark.
    std::wstring WriteRegFile(const std::wstring& name, const std::wstring& body)
    {
        const std::wstring path = dir / name;
        WriteUtf16(path, L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" + key.path() + L"]\r\n" +
                             body);
        return path;
    }

    std::optional<std::wstring> Value(const wchar_t* name, REGSAM view = KEY_WOW64_64KEY)
    {
        return ReadStringValue(HKEY_LOCAL_MACHINE, key.path(), name, view);
    }

    ScopedTestKey key{L"reg"};
};

TEST_F(ImportRegTaskTest, FileWithoutPlaceholdersIsImportedAsItIs)
{
    const std::wstring file = WriteRegFile(L"patch.reg", L"\"Plain\"=\"C:\\\\Games\\\\x\"\r\n");
    Run({.src = file, .delimiter = L'\\'});

    EXPECT_EQ(Value(L"Plain"), L"C:\\Games\\x");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key.path(), KEY_WOW64_32KEY));
    EXPECT_FALSE(FileExists(dir / L"patch_rg64.reg"));
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] reg_1 ImportReg Success, Error=0: " + file}));
}

struct DelimiterCase {
    const char* name;
    wchar_t delimiter;
    std::wstring folder;  // |gamepath| alone, which gets a separator at its end
    std::wstring exe;     // |gamepath|\\game.exe
};
KICKOFF_CASE_NAME(DelimiterCase, name)

class ImportRegDelimiterTest : public ImportRegTaskTest, public testing::WithParamInterface<DelimiterCase> {};

TEST_P(ImportRegDelimiterTest, CopyHoldsTheLaunchersFolderInTheDelimitersStyle)
{
    const DelimiterCase& c = GetParam();
    const std::wstring file = WriteRegFile(L"game.patch.reg", L"\"Folder\"=\"|gamepath|\"\r\n"
                                                              L"\"Exe\"=\"|gamepath|\\\\game.exe\"\r\n"
                                                              L"\"Other\"=\"x\"\r\n");
    Run({.src = file, .delimiter = c.delimiter});

    const std::wstring copy = dir / L"game.patch_rg64.reg";
    EXPECT_TRUE(FileExists(copy));
    EXPECT_EQ(Value(L"Folder"), c.folder);
    EXPECT_EQ(Value(L"Exe"), c.exe);
    EXPECT_EQ(Value(L"Other"), L"x");
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] reg_1 ImportReg Success, Error=0: " + copy}));
}

INSTANTIATE_TEST_SUITE_P(
    Delimiters, ImportRegDelimiterTest,
    testing::Values(DelimiterCase{"Backslash", L'\\', LauncherFolder() + L"\\", LauncherFolder() + L"\\game.exe"},
                    DelimiterCase{"Slash", L'/', Slashed(LauncherFolder()) + L"/",
                                  Slashed(LauncherFolder()) + L"\\game.exe"}));

TEST_F(ImportRegTaskTest, GameIdTokenGetsThatGamesFolder)
{
    CafeClient client;
    GameCopies copies;
    const std::wstring gameFolder = RegisterGame(client, copies, 12, L'D');
    // A token at a line's start is no placeholder: that line stays as written.
    const std::wstring file =
        WriteRegFile(L"ids.reg", L"\"Game\"=\"[12]\"\r\n\"Exe\"=\"[12]\\\\bin\\\\g.exe\"\r\n\"Unknown\"=\"[99]\"\r\n");
    Run({.src = file, .delimiter = L'\\'});

    EXPECT_EQ(Value(L"Game"), gameFolder);
    EXPECT_EQ(Value(L"Exe"), gameFolder + L"bin\\g.exe");
    EXPECT_EQ(Value(L"Unknown"), L"[99]");
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{L"[Info] reg_1 ImportReg Success, Error=0: " + dir / L"ids_rg64.reg"}));
}

TEST_F(ImportRegTaskTest, MalformedFileChangesNothingAndStillReportsTheStart)
{
    // The test's key exists with a value; the file names a value and a subkey of it but has
    // no header, so Regedit.exe takes nothing from it.
    UniqueKey created;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.path().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                              nullptr, created.put(), nullptr),
              ERROR_SUCCESS);
    const std::wstring before = L"untouched";
    RegSetValueExW(created.get(), L"Before", 0, REG_SZ, reinterpret_cast<const BYTE*>(before.c_str()),
                   static_cast<DWORD>((before.size() + 1) * sizeof(wchar_t)));
    const auto snapshot = KeyTree(HKEY_LOCAL_MACHINE, key.path(), KEY_WOW64_64KEY);
    const std::wstring file = dir / L"broken.reg";
    WriteUtf16(file, L"Not a registry file\r\n[HKEY_LOCAL_MACHINE\\" + key.path() +
                         L"\\Sub]\r\n\"Before\"=\"|gamepath|\"\r\n\"New\"=dword:zz\r\n");

    Run({.src = file, .delimiter = L'\\'});

    EXPECT_EQ(KeyTree(HKEY_LOCAL_MACHINE, key.path(), KEY_WOW64_64KEY), snapshot);
    EXPECT_EQ(Value(L"Before"), L"untouched");
    // Regedit.exe started: that is all the task can see.
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{L"[Info] reg_1 ImportReg Success, Error=0: " + dir / L"broken_rg64.reg"}));
}

TEST_F(ImportRegTaskTest, MissingFileImportsNothing)
{
    Run({.src = dir / L"missing.reg", .delimiter = L'\\'});
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Error] reg_1 File Not Exist: " + dir / L"missing.reg"}));
    EXPECT_TRUE(ChildProcessIds(GetCurrentProcessId(), L"regedit.exe").empty());
}

struct CopyPathCase {
    const wchar_t* path;
    const wchar_t* copy;
};
KICKOFF_CASE_NAME(CopyPathCase, path)

class RegCopyPathTest : public testing::TestWithParam<CopyPathCase> {};

TEST_P(RegCopyPathTest, InsertsBeforeTheFileNamesExtension)
{
    EXPECT_EQ(RegCopyPath(GetParam().path), GetParam().copy);
}

INSTANTIATE_TEST_SUITE_P(Paths, RegCopyPathTest,
                         testing::Values(CopyPathCase{L"D:\\G\\patch.reg", L"D:\\G\\patch_rg64.reg"},
                                         CopyPathCase{L"D:\\G\\game.v2.reg", L"D:\\G\\game.v2_rg64.reg"},
                                         CopyPathCase{L"D:\\G.v2\\patch", L"D:\\G.v2\\patch_rg64"},
                                         CopyPathCase{L"D:\\G\\.reg", L"D:\\G\\_rg64.reg"}));

}  // namespace
