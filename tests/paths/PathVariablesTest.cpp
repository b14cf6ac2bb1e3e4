/*
 * Checks how variables are filled in, first in single paths and then in whole registry files.
 * GetPath expands a variable, tidies the separators and puts the launched game's folder before a
 * relative result; failures show in its return value and the log. ReplaceFileVariables reads a
 * file and returns the path to import: the filled-in copy, the source itself when nothing needs
 * filling, or an empty text when it refuses. The tests share one fixture, which registers games,
 * makes their folders and holds the source and copy paths.
 */
#include "paths/PathVariables.h"

#include "CafeClient.h"
#include "CaseNames.h"
#include "CodePageRun.h"
#include "GameDisks.h"
#include "LoggedTest.h"
#include "base/TextEncoding.h"
#include "base/LaunchContext.h"
#include "base/Logger.h"
#include "base/WholeFile.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// Asks the shell for the folder, so expected values follow the machine the tests run on; the last
// argument keeps the shell from creating a folder that is not there. The buffer starts zeroed, so
// a failed call gives an empty text.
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
        // The environment belongs to the whole process, so the variable is removed (nullptr
        // deletes it) before another test can see it.
        SetEnvironmentVariableW(L"KICKOFF_TEST_DIR", nullptr);
    }
    // A game with id 12 whose folder exists on D:.
    std::wstring AddGame12() { return RegisterGame(client, game, 12, L'D'); }

    CafeClient client;
    GameCopies game;
    // A registry file of the test, and where its filled-in copy goes.
    const std::wstring regFile = dir / L"game.reg";
    const std::wstring regCopy = dir / L"game_rg64.reg";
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
    // These two values are known only at run time. Root() ends in a backslash and the shell folder
    // does not, which is why the expected texts read <game>x but <appdata>\Game.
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

// A path counts as absolute only with a letter, a colon and a separator: C:x becomes
// C:\Games\Launched\C:x. A network path loses its leading separators and lands below the game:
// \\server\share\a gives C:\Games\Launched\server\share\a. Of two environment variables only the
// first is expanded.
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
    // The folder already ends in a backslash and another follows [12], so plain replacement would
    // leave two; they must come out as one.
    const std::wstring folder = AddGame12();
    std::wstring path = L"[12]\\bin\\game.exe";
    ASSERT_TRUE(GetPath(path, launched));
    EXPECT_EQ(path, folder + L"bin\\game.exe");
    EXPECT_EQ(path.find(L"\\\\"), std::wstring::npos);
}

TEST_F(PathVariablesTest, OnlyTheFirstGameIdIsExpanded)
{
    const std::wstring folder = AddGame12();
    // Only the first [12] is a variable in a path; the second stays as text. Registry files
    // differ: there a later id is filled in too.
    std::wstring path = L"[12]\\a\\[12]\\b";
    ASSERT_TRUE(GetPath(path, launched));
    EXPECT_EQ(path, folder + L"a\\[12]\\b");
}

TEST_F(PathVariablesTest, BracketsWithoutDigitsAreLeftWithInfoLine)
{
    std::wstring path = L"[abc]\\x";
    // Text that is no number is no failure: the brackets stay, the path counts as relative and one
    // info line records it.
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
    // Nothing between the brackets reads as id 0 in a path, whereas in a registry file [] stays as
    // it is. The game's folder brings the separator that this input lacks.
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
    // This variable exists but holds nothing; it must fail with the same code as one that does not
    // exist.
    SetEnvironmentVariableW(L"KICKOFF_TEST_EMPTY", L"");
    std::wstring path = GetParam().input;
    SetLastError(ERROR_ACCESS_DENIED);  // stale: no failure below has this reason
    EXPECT_FALSE(ReplacePathVariable(path));
    // A failed call leaves the caller's path as it was, with no half-expanded text.
    EXPECT_EQ(path, GetParam().input);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{GetParam().line});
    SetEnvironmentVariableW(L"KICKOFF_TEST_EMPTY", nullptr);
}

// A folder token runs from the first dollar sign to the next, wherever they stand: C:\a$b\c$d is
// read as holding the token $b\c$ and fails. The codes are 1168 for an unknown token and 203 for a
// variable that is missing or empty; the stale access-denied code, 5, must not show up.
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
    // ReplacePathVariable is called directly because GetPath would take the 519 v's for a relative
    // path and add the game's folder, passing the limit.
    ASSERT_TRUE(ReplacePathVariable(path));
    EXPECT_EQ(path.size(), 519u);

    SetEnvironmentVariableW(L"KICKOFF_TEST_LONG", std::wstring(520, L'v').c_str());
    path = L"C:\\%KICKOFF_TEST_LONG%";
    // One character more is refused whole, and the path keeps the variable's name instead of a cut
    // value.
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
    // The last error is cleared first, so the code read afterwards must come from the call under
    // test and not from an earlier one.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetCsidlPath(L"$CSIDL_NOT_A_FOLDER$", folder));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
    SetLastError(ERROR_SUCCESS);
    // The dollar signs belong to the token; the bare name is not found.
    EXPECT_FALSE(GetCsidlPath(L"CSIDL_APPDATA", folder));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
}

TEST_F(PathVariablesTest, FolderWithoutAPathFailsWithACode)
{
    // The shell's virtual folders (the drives list, the network) have no path.
    std::wstring folder = L"kept";
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetCsidlPath(L"$CSIDL_DRIVES$", folder));
    // Which code the failure leaves is kept open; it only must not read as success.
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(folder, L"kept");
}

// --- registry files -----------------------------------------------------------------------

struct RegCase {
    const char* name;
    // The style the filled-in folder is written in: a backslash doubles its separators, a slash
    // turns them into slashes, and zero leaves them as they are.
    wchar_t separator;
    std::wstring input;     // after the byte-order mark
    std::wstring expected;  // "<leaf>" stands for the last name of game 12's folder ("kt-...")
    std::wstring replacement = L"D:\\Games\\G";  // what |gamepath| stands for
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

    WriteBytes(regFile, "\xFF\xFE" + Utf16LeFromWide(c.input));
    EXPECT_EQ(ReplaceFileVariables(regFile, c.replacement, c.separator, regCopy), regCopy);
    EXPECT_EQ(ReadBytes(regCopy), "\xFF\xFE" + Utf16LeFromWide(expected));
    EXPECT_EQ(ReadBytes(regFile), "\xFF\xFE" + Utf16LeFromWide(c.input));  // the source stays as it was
}

// With the backslash style D:\Games\G becomes D:\\Games\\G\\, as a string in a .reg file needs
// doubled backslashes. The closing separator is added only when the text after the placeholder
// does not bring one: |gamepath|\\g.exe gives D:\\Games\\G\\g.exe. A placeholder right after white
// space or a line break is left alone, which keeps a line such as [12] from being filled in as a
// value. 4294967308 is 2^32 + 12, so an id cut to 32 bits would name game 12.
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
                            L"\"Dir\"=\"[77]\"\r\n\"A\"=\"D:\\\\Games\\\\G\\\\\""},
                    // One pass over the original text: a folder holding "[12]" or "|gamepath|"
                    // is written as it is, however many placeholders there are.
                    RegCase{"FolderHoldingAGameIdIsNotFilledAgain", L'\\',
                            L"\"A\"=\"|gamepath|\"\r\n\"B\"=\"[currentpath]x\"\r\n\"C\"=\"[12]\"",
                            L"\"A\"=\"D:\\\\x [12] y\\\\\"\r\n\"B\"=\"D:\\\\x [12] y\\\\x\"\r\n"
                            L"\"C\"=\"D:\\\\Games\\\\<leaf>\\\\\"",
                            L"D:\\x [12] y"},
                    RegCase{"FolderHoldingAPlaceholderIsNotFilledAgain", L'/', L"\"A\"=\"|gamepath|\"\"B\"=\"[12]\"",
                            L"\"A\"=\"D:/a|gamepath|[currentpath]/\"\"B\"=\"D:/Games/<leaf>/\"",
                            L"D:\\a|gamepath|[currentpath]"},
                    // A folder is .reg string data: a double quote in it cannot end the value.
                    RegCase{"DoubleQuoteEscaped", L'\\', L"\"A\"=\"|gamepath|\"", L"\"A\"=\"D:\\\\a\\\"b\\\\\"",
                            L"D:\\a\"b"},
                    RegCase{"DoubleQuoteEscapedAfterABackslash", L'\\', L"\"A\"=\"|gamepath|\"",
                            L"\"A\"=\"D:\\\\a\\\\\\\"\\\\\"", L"D:\\a\\\""},
                    RegCase{"DoubleQuoteEscapedInSlashStyle", L'/', L"\"A\"=\"|gamepath|\"", L"\"A\"=\"D:/a\\\"b/\"",
                            L"D:\\a\"b"},
                    // Only digits that fit 32 bits name a game; a "[" before one is text.
                    RegCase{"BracketBeforeAGameId", L'\\', L"\"A\"=\"x[1[12]\"",
                            L"\"A\"=\"x[1D:\\\\Games\\\\<leaf>\\\\\""},
                    RegCase{"GameIdsThatNameNoGame", L'\\', L"\"A\"=\"x[]x[4294967308]x[-12]x[12 ]\"\r\n\"B\"=\"|gamepath|\"",
                            L"\"A\"=\"x[]x[4294967308]x[-12]x[12 ]\"\r\n\"B\"=\"D:\\\\Games\\\\G\\\\\""}),
    [](const testing::TestParamInfo<RegCase>& info) { return std::string(info.param.name); });

TEST_F(PathVariablesTest, FileWithoutPlaceholdersIsNotCopied)
{
    const std::wstring source = dir / L"plain.reg";
    const std::wstring output = dir / L"plain_rg64.reg";
    // Neither part is a placeholder: the key line's brackets hold no number, and |gamepath lacks
    // its closing bar. So the source is returned and no copy appears.
    WriteBytes(source, "\xFF\xFE" + Utf16LeFromWide(L"[HKEY_CURRENT_USER\\Software\\G]\r\n\"A\"=\"|gamepath\"\r\n"));
    EXPECT_EQ(ReplaceFileVariables(source, L"D:\\G", L'\\', output), source);
    EXPECT_FALSE(FileExists(output));
    // A source that is missing also comes back as given, not as the empty text of a refusal.
    EXPECT_EQ(ReplaceFileVariables(dir / L"missing.reg", L"D:\\G", L'\\', output), dir / L"missing.reg");
}

TEST_F(PathVariablesTest, OddByteCountIsCompletedWithZero)
{
    const std::wstring source = dir / L"odd.reg";
    const std::wstring output = dir / L"odd_rg64.reg";
    // The 16-bit text has an even length, and x adds a single byte, 0x78. Completed with a zero
    // byte it is the letter x, the last character expected below. The input has no byte-order
    // mark, and none is added to the copy.
    WriteBytes(source, Utf16LeFromWide(L"\"A\"=\"|gamepath|\"") + "x");
    EXPECT_EQ(ReplaceFileVariables(source, L"D:\\G", L'\0', output), output);
    EXPECT_EQ(ReadBytes(output), Utf16LeFromWide(L"\"A\"=\"D:\\G\\\"x"));
}

// The forms a registry file takes: each is filled in in its own form and encoding, or (a form
// Regedit does not read) passed on unfilled only when it holds no placeholder.
struct RegFormCase {
    const char* name;
    std::string input;
    std::string expected;  // the copy's bytes; empty: nothing to fill in, the file itself is imported
};
KICKOFF_CASE_NAME(RegFormCase, name)

class RegFileFormTest : public PathVariablesTest, public testing::WithParamInterface<RegFormCase> {};

TEST_P(RegFileFormTest, FilledInItsOwnForm)
{
    const RegFormCase& c = GetParam();
    WriteBytes(regFile, c.input);
    EXPECT_EQ(ReplaceFileVariables(regFile, L"D:\\Caf\u00e9", L'\\', regCopy), c.expected.empty() ? regFile : regCopy);
    // When no copy is expected, c.expected is empty, so reading the copy's path must give no
    // bytes; this also covers the empty source.
    EXPECT_EQ(ReadBytes(regCopy), c.expected);
    EXPECT_EQ(ReadBytes(regFile), c.input);
}

// Code page 1252 bytes: "Caf\xE9" is Café, "\x80" the euro sign, "\x81" a byte the code page
// leaves undefined; hex(2) data are ANSI bytes too.
INSTANTIATE_TEST_SUITE_P(
    Forms, RegFileFormTest,
    testing::Values(
        RegFormCase{"Regedit4InTheCodePage",
                    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\G]\r\n\"A\"=\"|gamepath|\"\r\n"
                    "\"\x80\"=\"Caf\xE9 \x81\"\r\n\"E\"=hex(2):25,00\r\n",
                    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\G]\r\n\"A\"=\"D:\\\\Caf\xE9\\\\\"\r\n"
                    "\"\x80\"=\"Caf\xE9 \x81\"\r\n\"E\"=hex(2):25,00\r\n"},
        RegFormCase{"Regedit4WithLineFeedsAndNoFinalBreak", "REGEDIT4\n\n[HKEY_CURRENT_USER\\G]\n\"A\"=\"[currentpath]x\"",
                    "REGEDIT4\n\n[HKEY_CURRENT_USER\\G]\n\"A\"=\"D:\\\\Caf\xE9\\\\x\""},
        RegFormCase{"Version5HeaderInTheCodePage",
                    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\G]\r\n\"A\"=\"|gamepath|\"\r\n",
                    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\G]\r\n\"A\"=\"D:\\\\Caf\xE9\\\\\"\r\n"},
        RegFormCase{"Utf16LeExport",
                    "\xFF\xFE" + Utf16LeFromWide(L"Windows Registry Editor Version 5.00\r\n\"\u6e38\"=\"|gamepath|\"\r\n"),
                    "\xFF\xFE" + Utf16LeFromWide(L"Windows Registry Editor Version 5.00\r\n\"\u6e38\"=\"D:\\\\Caf\u00e9\\\\\"\r\n")},
        RegFormCase{"Regedit4WithoutPlaceholders", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\G]\r\n\"A\"=\"|gamepath\"\r\n", ""},
        RegFormCase{"Utf8WithoutPlaceholders",
                    "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\G]\r\n", ""},
        RegFormCase{"EmptyFile", "", ""}));

// Files that must not be imported: the placeholders cannot be filled in as the file needs, and
// imported unfilled their values would hold the placeholders' own text. Nothing is written.
struct RegRefusalCase {
    const char* name;
    std::string input;
    std::wstring replacement;
    wchar_t separator;
    DWORD error;
    std::wstring reason;  // the start of the reason
};
KICKOFF_CASE_NAME(RegRefusalCase, name)

class RegFileRefusalTest : public PathVariablesTest, public testing::WithParamInterface<RegRefusalCase> {};

TEST_P(RegFileRefusalTest, NothingIsWrittenAndTheReasonIsGiven)
{
    const RegRefusalCase& c = GetParam();
    WriteBytes(regFile, c.input);
    std::wstring reason;
    SetLastError(ERROR_SUCCESS);
    // A refusal is an empty path, distinct from the source's own path, which would mean that the
    // file can be imported unfilled.
    EXPECT_EQ(ReplaceFileVariables(regFile, c.replacement, c.separator, regCopy, &reason), L"");
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << Narrow(reason);
    // The reason has to stay on one line even where the folder it reports holds line breaks.
    EXPECT_EQ(reason.find_first_of(L"\r\n"), std::wstring::npos) << Narrow(reason);
    EXPECT_FALSE(FileExists(regCopy));
    EXPECT_FALSE(FileExists(FreshNameBeside(regCopy)));
    EXPECT_EQ(ReadBytes(regFile), c.input);
}

// Makes the little-endian bytes and swaps each pair, so A turns from 41 00 into 00 41. Testing i +
// 1 against the size also copes with an empty text, where size() - 1 would wrap round.
std::string Utf16Be(const std::wstring& text)
{
    std::string bytes = Utf16LeFromWide(text);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::swap(bytes[i], bytes[i + 1]);
    }
    return bytes;
}

// A little-endian file with its byte-order mark and one placeholder. This form can be filled in,
// so a refusal in the tests that use it comes from the folder or the copy and not from the file.
const std::string kUtf16Value = "\xFF\xFE" + Utf16LeFromWide(L"\"A\"=\"|gamepath|\"\r\n");

// A double quote is refused in the zero style, which writes the folder without escaping; the other
// two styles put a backslash before it. The UTF-8 file is refused here for its placeholder, while
// the same form without one is passed on in RegFileFormTest. Size counts even without
// placeholders: a file of x's, one byte over the limit, is refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegFileRefusalTest,
    testing::Values(
        // A line break would end the value's line and make the rest of the folder lines of
        // their own, a key line among them.
        RegRefusalCase{"FolderWithALineBreak", kUtf16Value, L"D:\\g\"\r\n[HKEY_CURRENT_USER\\Software\\Injected]",
                       L'\\', ERROR_INVALID_DATA, L"The launcher's folder holds a line break"},
        RegRefusalCase{"FolderWithALineFeedInSlashStyle", kUtf16Value, L"D:\\g\n\"X\"=\"1", L'/', ERROR_INVALID_DATA,
                       L"The launcher's folder holds a line break"},
        RegRefusalCase{"FolderWithAControlCharacter", kUtf16Value, L"D:\\g\x01", L'\\', ERROR_INVALID_DATA,
                       L"The launcher's folder holds a line break"},
        RegRefusalCase{"DoubleQuoteWrittenAsItIs", kUtf16Value, L"D:\\a\"b", L'\0', ERROR_INVALID_DATA,
                       L"The launcher's folder holds a double quote"},
        RegRefusalCase{"FolderOutsideTheCodePage", "REGEDIT4\r\n\"A\"=\"|gamepath|\"\r\n", L"D:\\\u6e38\u620f",
                       L'\\', ERROR_NO_UNICODE_TRANSLATION, L"The launcher's folder cannot be written in the ANSI code page"},
        RegRefusalCase{"Utf8WithAPlaceholder", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\"A\"=\"|gamepath|\"",
                       L"D:\\G", L'\\', ERROR_BAD_FORMAT, L"a UTF-8 file"},
        RegRefusalCase{"Utf16BeWithAPlaceholder", "\xFE\xFF" + Utf16Be(L"\"A\"=\"|gamepath|\""), L"D:\\G",
                       L'\\', ERROR_BAD_FORMAT, L"a UTF-16BE file"},
        RegRefusalCase{"NoHeaderWithAPlaceholder", "[HKEY_CURRENT_USER\\G]\r\n\"A\"=\"[currentpath]\"", L"D:\\G", L'\\',
                       ERROR_BAD_FORMAT, L"a file without a byte-order mark or a header"},
        RegRefusalCase{"OverTheSizeLimit", std::string(kRegFileMaxBytes + 1, 'x'), L"D:\\G", L'\\',
                       ERROR_FILE_TOO_LARGE, L"the file is over 16 MiB"}));

// A REGEDIT4 file on a seat in code page 936: a character's second byte may be "[", "|" or
// "\\" and is no placeholder's; the ideographic space is white space; the folder is written in
// the code page.
TEST_F(PathVariablesTest, InTheChineseCodePageTrailBytesAreNoPlaceholders)
{
    // The bytes below mean these characters only in that code page; elsewhere the test ends here
    // without checking anything.
    if (!InChineseCodePage()) {
        return;
    }
    // Game 12 needs a record: without one, [12] would stay even if the trail byte 0x5B were read
    // as a bracket.
    AddGame12();
    // \x81\x5B, \x81\x7C and \x81\x5C are characters of their own; \xA1\xA1 is U+3000, \xD3\xCE 游.
    const std::string lines = "\"A\"=\"\x81\x5B" "12]\"\r\n\"B\"=\"\x81\x7Cgamepath|\"\r\n\"C\"=\"\xA1\xA1|gamepath|\"\r\n";
    WriteBytes(regFile, "REGEDIT4\r\n" + lines + "\"D\"=\"\xD3\xCE|gamepath|\x81\x5C\"\r\n");
    EXPECT_EQ(ReplaceFileVariables(regFile, L"D:\\\u6e38\u620f\\\u4e57", L'\\', regCopy), regCopy);
    // Only real separators are doubled. The folder's last character ends in the byte 0x5C, yet
    // that byte is not doubled and a closing separator is still added; the 0x5C in the character
    // after the placeholder does not count as one either. The literal is split after \xCE because
    // the D of D: would otherwise be read as a further hex digit.
    EXPECT_EQ(ReadBytes(regCopy),
              "REGEDIT4\r\n" + lines + "\"D\"=\"\xD3\xCE" "D:\\\\\xD3\xCE\xCF\xB7\\\\\x81\x5C\\\\\x81\x5C\"\r\n");
}

TEST_F(PathVariablesTest, GameRecordWithALineBreakIsRefused)
{
    // The middle piece of the record is the folder, so here the line break arrives through a
    // game's id and not through the launcher's folder.
    client.SetGameRecord(7302, L"x|D:\\g\"\r\n[HKEY_CURRENT_USER\\Software\\Injected]|y");
    WriteBytes(regFile, "\xFF\xFE" + Utf16LeFromWide(L"\"A\"=\"[7302]\"\r\n\"B\"=\"|gamepath|\"\r\n"));
    std::wstring reason;
    EXPECT_EQ(ReplaceFileVariables(regFile, L"D:\\G", L'\\', regCopy, &reason), L"");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    // The line break shows up as the visible characters \r\n, which keeps the reason on one line,
    // and the folder carries the closing backslash the lookup adds.
    EXPECT_EQ(reason, L"The folder of game 7302 holds a line break or another control character: "
                      L"D:\\g\"\\r\\n[HKEY_CURRENT_USER\\Software\\Injected]\\");
    EXPECT_FALSE(FileExists(regCopy));
}

TEST_F(PathVariablesTest, CopyThatCannotBeWrittenIsRefused)
{
    WriteBytes(regFile, kUtf16Value);
    // A directory under the copy's name stands in the way of a file, which makes the write fail.
    ASSERT_TRUE(CreateDirectoryW(regCopy.c_str(), nullptr));
    std::wstring reason;
    EXPECT_EQ(ReplaceFileVariables(regFile, L"D:\\G", L'\\', regCopy, &reason), L"");
    EXPECT_EQ(reason, L"the filled-in copy cannot be written: " + regCopy);
    // The directory in the way must survive the failed attempt, and no half-made file may be left
    // beside it.
    EXPECT_EQ(GetFileAttributesW(regCopy.c_str()) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(FileExists(FreshNameBeside(regCopy)));
}

TEST_F(PathVariablesTest, CopyReplacesAHardLinkInsteadOfWritingThroughIt)
{
    const std::wstring other = dir / L"other.txt";
    WriteBytes(regFile, kUtf16Value);
    WriteBytes(other, "the other file");
    // From here on regCopy and other.txt are two names of one file. Writing into the existing copy
    // would change other.txt as well, so the copy has to take over the name as a new file.
    ASSERT_TRUE(CreateHardLinkW(regCopy.c_str(), other.c_str(), nullptr));
    EXPECT_EQ(ReplaceFileVariables(regFile, L"D:\\G", L'\\', regCopy), regCopy);
    EXPECT_EQ(ReadBytes(other), "the other file");
    EXPECT_EQ(ReadBytes(regCopy), "\xFF\xFE" + Utf16LeFromWide(L"\"A\"=\"D:\\\\G\\\\\"\r\n"));
}

TEST_F(PathVariablesTest, OneLookupPerGameAndAtMost64Games)
{
    AddGame12();
    std::wstring many;
    // The ids 1000 to 1062 are 63 games; none has a record, yet each counts towards the limit.
    for (int gid = 1000; gid < 1063; ++gid) {
        many += L"\"V\"=\"[" + std::to_wstring(gid) + L"]\"\r\n";
    }
    std::wstring repeated;
    // These lines all name game 12, the 64th. Counted per placeholder they would pass the limit at
    // once; counted per game they add one.
    for (int line = 0; line < 20000; ++line) {
        repeated += L"\"V\"=\"[12]\"\r\n";
    }
    // 63 games without a record, then 20,000 placeholders of a 64th: filled in.
    WriteBytes(regFile, "\xFF\xFE" + Utf16LeFromWide(many + repeated));
    EXPECT_EQ(ReplaceFileVariables(regFile, L"D:\\G", L'\\', regCopy), regCopy);
    // A 65th game is refused.
    WriteBytes(regFile, "\xFF\xFE" + Utf16LeFromWide(many + repeated + L"\"V\"=\"[1063]\"\r\n"));
    std::wstring reason;
    EXPECT_EQ(ReplaceFileVariables(regFile, L"D:\\G", L'\\', regCopy, &reason), L"");
    EXPECT_EQ(reason, L"it names more than 64 games");
}

}  // namespace
