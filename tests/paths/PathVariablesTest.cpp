#include "paths/PathVariables.h"

#include "CafeClient.h"
#include "CaseNames.h"
#include "GameDisks.h"
#include "LoggedTest.h"
#include "base/TextEncoding.h"
#include "base/LaunchContext.h"
#include "base/Logger.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

std::wstring ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE);
    return path;
}

class PathVariablesTest : public LoggedTest {
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        SetEnvironmentVariableW(L"KICKOFF_TEST_DIR", L"C:\\Env\\Dir");
    }
    void TearDown() override
    {
        LoggedTest::TearDown();
        SetEnvironmentVariableW(L"KICKOFF_TEST_DIR", nullptr);
    }
    // A game with id 12 whose folder exists on D:.
    std::wstring AddGame12() { return RegisterGame(client, game, 12, L'D'); }

    CafeClient client;
    GameCopies game;
    // The folder of the game being launched: not the test program's, so a path that meets
    // the program's folder instead shows.
    const GameFolder launched{L"C:\\Games\\Launched"};
};

struct PathCase {
    const char* name;
    std::wstring input;
    std::wstring expected;  // "<game>" stands for the launched game's folder, "<appdata>" for the shell folder
};

KICKOFF_CASE_NAME(PathCase, name)

class GetPathTest : public PathVariablesTest, public testing::WithParamInterface<PathCase> {};

TEST_P(GetPathTest, Resolves)
{
    std::wstring expected = GetParam().expected;
    for (auto [token, value] :
         {std::pair<std::wstring, std::wstring>{L"<game>", launched.Root()}, {L"<appdata>", ShellFolder(CSIDL_APPDATA)}}) {
        if (const std::size_t pos = expected.find(token); pos != std::wstring::npos) {
            expected.replace(pos, token.size(), value);
        }
    }
    std::wstring path = GetParam().input;
    ASSERT_TRUE(GetPath(path, launched));
    EXPECT_EQ(path, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetPathTest,
    testing::Values(PathCase{"SlashesAndDoubledSeparators", L"C:/Games//x", L"C:\\Games\\x"},
                    PathCase{"RelativeJoinsGameFolder", L"x\\y", L"<game>x\\y"},
                    PathCase{"NetworkPathCountsAsRelative", L"\\\\server\\share\\a", L"<game>server\\share\\a"},
                    PathCase{"EmptyIsGameFolder", L"", L"<game>"},
                    PathCase{"DriveWithoutSeparatorIsRelative", L"C:x", L"<game>C:x"},
                    PathCase{"FolderVariableAnyCase", L"$csidl_appdata$\\Game\\save", L"<appdata>\\Game\\save"},
                    PathCase{"FolderVariableUpperCase", L"$CSIDL_APPDATA$/a", L"<appdata>\\a"},
                    PathCase{"EnvironmentVariable", L"%KICKOFF_TEST_DIR%\\cfg", L"C:\\Env\\Dir\\cfg"},
                    PathCase{"OnlyFirstEnvironmentVariable", L"%KICKOFF_TEST_DIR%\\%KICKOFF_TEST_DIR%",
                             L"C:\\Env\\Dir\\%KICKOFF_TEST_DIR%"},
                    PathCase{"NonAscii", L"D:\\游戏\\\\存档", L"D:\\游戏\\存档"}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(PathVariablesTest, GameIdVariableTakesGameFolderAndCollapsesSeparator)
{
    const std::wstring folder = AddGame12();
    std::wstring path = L"[12]\\bin\\game.exe";
    ASSERT_TRUE(GetPath(path, launched));
    EXPECT_EQ(path, folder + L"bin\\game.exe");
    EXPECT_EQ(path.find(L"\\\\"), std::wstring::npos);
}

TEST_F(PathVariablesTest, OnlyTheFirstGameIdIsExpanded)
{
    const std::wstring folder = AddGame12();
    std::wstring path = L"[12]\\a\\[12]\\b";
    ASSERT_TRUE(GetPath(path, launched));
    EXPECT_EQ(path, folder + L"a\\[12]\\b");
}

TEST_F(PathVariablesTest, BracketsWithoutDigitsAreLeftWithInfoLine)
{
    std::wstring path = L"[abc]\\x";
    ASSERT_TRUE(GetPath(path, launched));
    EXPECT_EQ(path, launched.Root() + L"[abc]\\x");
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Info] ReplacePathVariable Not Is Game Id: abc"});
}

TEST_F(PathVariablesTest, UnknownGameFails)
{
    std::wstring path = L"[99]\\x";
    EXPECT_FALSE(GetPath(path, launched));
    const std::vector<std::wstring> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(L"[Error] ReplacePathVariable Fail gid=99, Error=", 0), 0u) << Narrow(lines[0]);
}

TEST_F(PathVariablesTest, EmptyBracketsLookUpGameZero)
{
    RegisterGame(client, game, 0, L'E');
    std::wstring path = L"[]x.exe";
    ASSERT_TRUE(GetPath(path, launched));
    EXPECT_EQ(path, game.On(L'E') + L"\\x.exe");
}

// A failing variable logs the reason of its own failure, never a code left by an earlier call.
struct FailureCase {
    const char* name;
    std::wstring input;
    std::wstring line;
};
KICKOFF_CASE_NAME(FailureCase, name)

class VariableFailureTest : public PathVariablesTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(VariableFailureTest, LogsItsOwnErrorCode)
{
    SetEnvironmentVariableW(L"KICKOFF_TEST_EMPTY", L"");
    std::wstring path = GetParam().input;
    SetLastError(ERROR_ACCESS_DENIED);  // stale: no failure below has this reason
    EXPECT_FALSE(ReplacePathVariable(path));
    EXPECT_EQ(path, GetParam().input);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{GetParam().line});
    SetEnvironmentVariableW(L"KICKOFF_TEST_EMPTY", nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VariableFailureTest,
    testing::Values(
        FailureCase{"UnknownFolderToken", L"$CSIDL_NOT_A_FOLDER$\\x",
                    L"[Error] ReplacePathVariable GetCsidlPath Fail CSIDL=$CSIDL_NOT_A_FOLDER$, Error=1168"},
        FailureCase{"UnrelatedDollarSignsAreAnUnknownToken", L"C:\\a$b\\c$d",
                    L"[Error] ReplacePathVariable GetCsidlPath Fail CSIDL=$b\\c$, Error=1168"},
        FailureCase{"MissingEnvironmentVariable", L"%KICKOFF_NO_SUCH_VARIABLE%\\x",
                    L"[Error] ReplacePathVariable Get Environment Variable Fail ev=KICKOFF_NO_SUCH_VARIABLE, "
                    L"Error=203"},
        FailureCase{"EmptyEnvironmentVariable", L"%KICKOFF_TEST_EMPTY%\\x",
                    L"[Error] ReplacePathVariable Get Environment Variable Fail ev=KICKOFF_TEST_EMPTY, Error=203"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(PathVariablesTest, ValuesBeyondTheirCapacityAreRefusedNotCut)
{
    // 519 characters fit, 520 do not.
    SetEnvironmentVariableW(L"KICKOFF_TEST_LONG", std::wstring(519, L'v').c_str());
    std::wstring path = L"%KICKOFF_TEST_LONG%";
    ASSERT_TRUE(ReplacePathVariable(path));
    EXPECT_EQ(path.size(), 519u);

    SetEnvironmentVariableW(L"KICKOFF_TEST_LONG", std::wstring(520, L'v').c_str());
    path = L"C:\\%KICKOFF_TEST_LONG%";
    EXPECT_FALSE(ReplacePathVariable(path));
    EXPECT_EQ(path, L"C:\\%KICKOFF_TEST_LONG%");
    SetEnvironmentVariableW(L"KICKOFF_TEST_LONG", nullptr);

    // A relative path that would pass 519 characters with the game's folder in front.
    std::wstring fits(519 - launched.Root().size(), L'r');
    ASSERT_TRUE(GetPath(fits, launched));
    EXPECT_EQ(fits.size(), 519u);
    std::wstring tooLong(520 - launched.Root().size(), L'r');
    EXPECT_FALSE(GetPath(tooLong, launched));

    const std::vector<std::wstring> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"[Error] ReplacePathVariable Get Environment Variable Fail ev=KICKOFF_TEST_LONG, Error=122");
    EXPECT_EQ(lines[1].rfind(L"[Error] GetPath Path Too Long: ", 0), 0u);
}

TEST_F(PathVariablesTest, FolderTableHasEveryToken)
{
    std::wstring folder;
    EXPECT_TRUE(GetCsidlPath(L"$CSIDL_PERSONAL$", folder));
    std::wstring myDocuments;
    EXPECT_TRUE(GetCsidlPath(L"$CSIDL_MYDOCUMENTS$", myDocuments));
    EXPECT_EQ(myDocuments, folder);
    EXPECT_TRUE(GetCsidlPath(L"$csidl_program_filesx86$", folder));
    EXPECT_EQ(folder, ShellFolder(CSIDL_PROGRAM_FILESX86));
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetCsidlPath(L"$CSIDL_NOT_A_FOLDER$", folder));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetCsidlPath(L"CSIDL_APPDATA", folder));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
}

TEST_F(PathVariablesTest, FolderWithoutAPathFailsWithACode)
{
    // The shell's virtual folders (the drives list, the network) have no path.
    std::wstring folder = L"kept";
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetCsidlPath(L"$CSIDL_DRIVES$", folder));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(folder, L"kept");
}

// --- registry files -----------------------------------------------------------------------

struct RegCase {
    const char* name;
    wchar_t separator;
    std::wstring input;     // after the byte-order mark
    std::wstring expected;  // "<leaf>" stands for the last name of game 12's folder ("kt-...")
};
KICKOFF_CASE_NAME(RegCase, name)

class ReplaceFileVariablesTest : public PathVariablesTest, public testing::WithParamInterface<RegCase> {};

TEST_P(ReplaceFileVariablesTest, RewritesPlaceholders)
{
    const RegCase& c = GetParam();
    // Game 12's folder is D:\Games\<leaf>\ ; the leaf holds no separator, so the expected
    // text spells out every separator itself.
    const std::wstring gameFolder = AddGame12();
    ASSERT_EQ(gameFolder.rfind(L"D:\\Games\\", 0), 0u);
    const std::wstring leaf = gameFolder.substr(9, gameFolder.size() - 10);
    ASSERT_EQ(leaf.find_first_of(L"\\/"), std::wstring::npos);
    std::wstring expected = c.expected;
    for (std::size_t pos = expected.find(L"<leaf>"); pos != std::wstring::npos; pos = expected.find(L"<leaf>", pos)) {
        expected.replace(pos, 6, leaf);
        pos += leaf.size();
    }

    const std::wstring source = dir / L"game.reg";
    const std::wstring output = dir / L"game_rg64.reg";
    WriteBytes(source, "\xFF\xFE" + Utf16LeFromWide(c.input));
    EXPECT_EQ(ReplaceFileVariables(source, L"D:\\Games\\G", c.separator, output), output);
    EXPECT_EQ(ReadBytes(output), "\xFF\xFE" + Utf16LeFromWide(expected));
    EXPECT_EQ(ReadBytes(source), "\xFF\xFE" + Utf16LeFromWide(c.input));  // the source stays as it was
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFileVariablesTest,
    testing::Values(RegCase{"BackslashValueGetsTrailingSeparatorDoubled", L'\\', L"\"Path\"=\"|gamepath|\"\r\n",
                            L"\"Path\"=\"D:\\\\Games\\\\G\\\\\"\r\n"},
                    RegCase{"BackslashBeforeDoubledSeparatorAddsNone", L'\\', L"\"Exe\"=\"|gamepath|\\\\g.exe\"\r\n",
                            L"\"Exe\"=\"D:\\\\Games\\\\G\\\\g.exe\"\r\n"},
                    RegCase{"CurrentPathToo", L'\\', L"\"A\"=\"[currentpath]\"\r\n\"B\"=\"x[currentpath]\"\r\n",
                            L"\"A\"=\"D:\\\\Games\\\\G\\\\\"\r\n\"B\"=\"xD:\\\\Games\\\\G\\\\\"\r\n"},
                    RegCase{"SlashStyle", L'/', L"\"Path\"=\"|gamepath|/bin\"\r\n", L"\"Path\"=\"D:/Games/G/bin\"\r\n"},
                    RegCase{"NoStyleKeepsSeparators", L'\0', L"\"Path\"=\"|gamepath|\"\r\n",
                            L"\"Path\"=\"D:\\Games\\G\\\"\r\n"},
                    RegCase{"PlaceholdersAfterWhiteSpaceStay", L'\\',
                            L"\"A\"= |gamepath|\r\n\t[currentpath]\r\n|gamepath|\r\n\"B\"=\"|gamepath|\"",
                            L"\"A\"= |gamepath|\r\n\t[currentpath]\r\n|gamepath|\r\n\"B\"=\"D:\\\\Games\\\\G\\\\\""},
                    RegCase{"GameIdInValueButNotAsKeyLine", L'\\',
                            L"Windows Registry Editor Version 5.00\r\n\r\n[12]\r\n[HKEY_CURRENT_USER\\Software\\G]\r\n"
                            L"\"Dir\"=\"[12]\"\r\n\"Exe\"=\"[12]\\\\g.exe\"\r\n",
                            L"Windows Registry Editor Version 5.00\r\n\r\n[12]\r\n[HKEY_CURRENT_USER\\Software\\G]\r\n"
                            L"\"Dir\"=\"D:\\\\Games\\\\<leaf>\\\\\"\r\n\"Exe\"=\"D:\\\\Games\\\\<leaf>\\\\g.exe\"\r\n"},
                    RegCase{"GameIdSlashStyle", L'/', L"\"Dir\"=\"[12]/data\"", L"\"Dir\"=\"D:/Games/<leaf>/data\""},
                    RegCase{"UnknownGameIdStays", L'\\', L"\"Dir\"=\"[77]\"\r\n\"A\"=\"|gamepath|\"",
                            L"\"Dir\"=\"[77]\"\r\n\"A\"=\"D:\\\\Games\\\\G\\\\\""}),
    [](const testing::TestParamInfo<RegCase>& info) { return std::string(info.param.name); });

TEST_F(PathVariablesTest, FileWithoutPlaceholdersIsNotCopied)
{
    const std::wstring source = dir / L"plain.reg";
    const std::wstring output = dir / L"plain_rg64.reg";
    WriteBytes(source, "\xFF\xFE" + Utf16LeFromWide(L"[HKEY_CURRENT_USER\\Software\\G]\r\n\"A\"=\"|gamepath\"\r\n"));
    EXPECT_EQ(ReplaceFileVariables(source, L"D:\\G", L'\\', output), source);
    EXPECT_FALSE(FileExists(output));
    EXPECT_EQ(ReplaceFileVariables(dir / L"missing.reg", L"D:\\G", L'\\', output), dir / L"missing.reg");
}

TEST_F(PathVariablesTest, OddByteCountIsCompletedWithZero)
{
    const std::wstring source = dir / L"odd.reg";
    const std::wstring output = dir / L"odd_rg64.reg";
    WriteBytes(source, Utf16LeFromWide(L"\"A\"=\"|gamepath|\"") + "x");
    EXPECT_EQ(ReplaceFileVariables(source, L"D:\\G", L'\0', output), output);
    EXPECT_EQ(ReadBytes(output), Utf16LeFromWide(L"\"A\"=\"D:\\G\\\"x"));
}

}  // namespace
