/*
 * Checks the way from a gconfig.ini to a task list. The text helpers and section-name rules are
 * tested first, from tables of cases. After that, most tests write a real file into the fixture's
 * folder and read it back through ReadTaskConfig, ReadSectionPairs, SectionReader or LoadTask.
 * Expected results are literals or, where the reader has to match Windows, the answers of the
 * private-profile functions for the same file. Many tests also compare the log, so an extra or
 * missing message fails them. Remembered profile reads are state shared between readers, so a test
 * that turns them on has to turn them off again.
 */
#include "app/TaskConfig.h"
#include "base/TextEncoding.h"
#include "base/TextHelpers.h"
#include "tasks/model/SectionReader.h"
#include "app/TaskFactory.h"
#include "base/LaunchContext.h"
#include "base/Logger.h"
#include "base/ScopeExit.h"
#include "tasks/system/RunExeTask.h"

#include "CaseNames.h"
#include "ConfigFiles.h"
#include "LoggedTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// A gconfig.ini in a temporary folder, with the log going to a file beside it.
class ConfigFileTest : public LoggedTest {
protected:
    // Overwrites the test's one ini file, so a second call in a test replaces the first text.
    TaskConfig Read(const std::wstring& text) { return WriteAndReadConfig(ini, text); }

    // Base-class members are built first, so dir is ready when this initialiser uses it.
    std::wstring ini = dir / L"gconfig.ini";
};

// Keeps the order of config.sections, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::wstring> Names(const TaskConfig& config)
{
    std::vector<std::wstring> names;
    for (const TaskSection& section : config.sections) {
        names.push_back(section.sectionName);
    }
    return names;
}

// --- string helpers -------------------------------------------------------------------

struct TrimCase {
    std::wstring input;
    std::wstring expected;
};

KICKOFF_CASE_NAME(TrimCase, input)

class TrimSpaceTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimSpaceTest, Trims)
{
    // TrimSpace changes its argument in place and the parameter is const, so the test works on a
    // copy.
    std::wstring text = GetParam().input;
    TrimSpace(text);
    EXPECT_EQ(text, GetParam().expected);
}

// Blanks inside the text stay: "  a b " with its trailing line end becomes "a b". A text of blanks
// alone becomes empty.
INSTANTIATE_TEST_SUITE_P(Cases, TrimSpaceTest,
                         testing::Values(TrimCase{L"  a b \t\r\n", L"a b"}, TrimCase{L"", L""},
                                         TrimCase{L" \t\v\f\r\n ", L""}, TrimCase{L"x", L"x"},
                                         TrimCase{L"\t游戏 目录 ", L"游戏 目录"}, TrimCase{L"a \u00e9 ", L"a \u00e9"}));

struct SplitCase {
    std::wstring input;
    std::vector<std::wstring> expected;
};

KICKOFF_CASE_NAME(SplitCase, input)

class SplitTextTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextTest, Splits)
{
    EXPECT_EQ(SplitText(GetParam().input, L','), GetParam().expected);
}

// An empty piece between two separators is kept, but nothing is added after a trailing one:
// "a,,b," gives a, an empty piece and b. By the same rule "," gives one empty piece, and an empty
// text gives none.
INSTANTIATE_TEST_SUITE_P(Cases, SplitTextTest,
                         testing::Values(SplitCase{L"a,,b,", {L"a", L"", L"b"}}, SplitCase{L"", {}},
                                         SplitCase{L",", {L""}}, SplitCase{L"a", {L"a"}}, SplitCase{L",a", {L"", L"a"}},
                                         SplitCase{L"a,b,c", {L"a", L"b", L"c"}}));

struct IdListCase {
    std::wstring input;
    IdList expected;
};

KICKOFF_CASE_NAME(IdListCase, input)

class ParseIdListTest : public testing::TestWithParam<IdListCase> {};

TEST_P(ParseIdListTest, Parses)
{
    EXPECT_EQ(ParseIdList(GetParam().input), GetParam().expected);
}

// A piece that is no number is dropped without ending the list. "1-4" is not a range: it is read
// as 1. "1 2", "+3" and a full-width digit give nothing, while a lone "-" gives 0. Repeated ids
// stay, which matters because a task is built each time its id is listed.
INSTANTIATE_TEST_SUITE_P(Cases, ParseIdListTest,
                         testing::Values(IdListCase{L"3, 1 ,x, -2,1-4", {3, 1, -2, 1}}, IdListCase{L"", {}},
                                         IdListCase{L"-", {0}}, IdListCase{L" 7 ", {7}}, IdListCase{L"1 2", {}},
                                         IdListCase{L"+3,4", {4}}, IdListCase{L"5,,6,", {5, 6}},
                                         IdListCase{L"2,2", {2, 2}}, IdListCase{L"１", {}}));

struct SectionNameCase {
    std::wstring name;
    std::int32_t type;
    std::int32_t id;
};

KICKOFF_CASE_NAME(SectionNameCase, name)

class SectionNameTest : public testing::TestWithParam<SectionNameCase> {};

TEST_P(SectionNameTest, GivesTypeAndId)
{
    EXPECT_EQ(TaskTypeOfSection(GetParam().name), GetParam().type) << Narrow(GetParam().name);
    EXPECT_EQ(TaskIdOfSection(GetParam().name), GetParam().id) << Narrow(GetParam().name);
}

// The part before the first underscore may be a shortened keyword in any case, so "ru" is run, but
// a longer word such as "runx" or "links" gives type 0. Where several keywords share the start,
// one is fixed: "r" is reg, and an empty start is link. The id is the integer that begins after
// the underscore: 12 for "run_12abc", 2 for "file_2_3", and 0 when there is none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectionNameTest,
    testing::Values(SectionNameCase{L"RUN_3", kTaskRun, 3}, SectionNameCase{L"r_5", kTaskReg, 5},
                    SectionNameCase{L"ru_5", kTaskRun, 5}, SectionNameCase{L"_5", kTaskLink, 5},
                    SectionNameCase{L"runx_5", 0, 5}, SectionNameCase{L"run", kTaskRun, 0},
                    SectionNameCase{L"run_abc", kTaskRun, 0}, SectionNameCase{L"run_12abc", kTaskRun, 12},
                    SectionNameCase{L"LINK_-4", kTaskLink, -4}, SectionNameCase{L"a_1", kTaskAssReg, 1},
                    SectionNameCase{L"AssReg_2", kTaskAssReg, 2}, SectionNameCase{L"d", kTaskDlg, 0},
                    SectionNameCase{L"w_1", kTaskWait, 1}, SectionNameCase{L"x_1", kTaskXml, 1},
                    SectionNameCase{L"j_1", kTaskJson, 1}, SectionNameCase{L"i_1", kTaskIni, 1},
                    SectionNameCase{L"s_1", kTaskShell, 1}, SectionNameCase{L"m_1", kTaskMsg, 1},
                    SectionNameCase{L"u_1", kTaskUrl, 1}, SectionNameCase{L"f_1", kTaskFile, 1},
                    SectionNameCase{L"file_2_3", kTaskFile, 2}, SectionNameCase{L"links_1", 0, 1},
                    SectionNameCase{L"zip_1", 0, 1}));

// --- the file -----------------------------------------------------------------------------

TEST_F(ConfigFileTest, SectionsAreOrderedByIdKeepingFileOrderAmongEqualIds)
{
    // The ids in file order are 3, 1, 2, 5, 5, 5, then 0 and 0 for run and run_abc. A stable sort
    // brings the two zeros to the front and leaves r_5, ru_5 and _5 as they were written.
    const TaskConfig config = Read(L"[RUN_3]\r\n[run_1]\r\n[link_2]\r\n[r_5]\r\n[ru_5]\r\n[_5]\r\n[runx_5]\r\n"
                                   L"[Runtime_1]\r\n[RUNTIME_2]\r\n[run]\r\n[run_abc]\r\n");
    EXPECT_EQ(Names(config),
              (std::vector<std::wstring>{L"run", L"run_abc", L"run_1", L"link_2", L"RUN_3", L"r_5", L"ru_5", L"_5"}));
    // Types are compared in the same sorted order, which shows that each type moved together with
    // its name.
    std::vector<std::int32_t> types;
    for (const TaskSection& section : config.sections) {
        types.push_back(section.type);
    }
    EXPECT_EQ(types, (std::vector<std::int32_t>{kTaskRun, kTaskRun, kTaskRun, kTaskLink, kTaskRun, kTaskReg, kTaskRun,
                                                kTaskLink}));
    // Only the unknown type is reported; runtime sections are skipped silently.
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Error] Unknown Task Type: runx_5"});
}

TEST_F(ConfigFileTest, MainKeysAndIdListsAreRead)
{
    // The id list repeats the mixed text of the ParseIdList cases, so the two expectations have to
    // change together. The msg_1 section shows that [MAIN] itself does not become a task section.
    const TaskConfig config = Read(L"[MAIN]\r\ngid=1204\r\nclickreport=1\r\nidlist=3, 1 ,x, -2,1-4\r\n"
                                   L"addbrightadpos= 4 ,5\r\ntransmit=6\r\n[msg_1]\r\n");
    EXPECT_EQ(config.gid, 1204);
    EXPECT_EQ(config.clickReport, 1);
    EXPECT_EQ(config.idList, (IdList{3, 1, -2, 1}));
    EXPECT_EQ(config.brightadPosIds, (IdList{4, 5}));
    EXPECT_EQ(config.transmitIds, IdList{6});
    EXPECT_EQ(Names(config), std::vector<std::wstring>{L"msg_1"});
}

TEST_F(ConfigFileTest, AnsiFileIsReadToo)
{
    // WriteAndReadConfig writes UTF-16, so this test writes single-byte text itself and then makes
    // the same read call. The comment line in the file must not disturb the keys or sections
    // around it.
    WriteBytes(ini, "[main]\r\ngid=77\r\n; a comment\r\n[wait_1]\r\ntime=5\r\n");
    TaskConfig config;
    config.iniPath = ini;
    ReadTaskConfig(config);
    EXPECT_EQ(config.gid, 77);
    EXPECT_EQ(Names(config), std::vector<std::wstring>{L"wait_1"});
}

TEST_F(ConfigFileTest, MissingFileGivesAnEmptyConfiguration)
{
    // The gid and id list are filled beforehand to show that reading a missing file resets them
    // instead of leaving the old values.
    TaskConfig config;
    config.iniPath = dir / L"absent.ini";
    config.gid = 9;
    config.idList = {1};
    ReadTaskConfig(config);
    EXPECT_EQ(config.gid, 0);
    EXPECT_EQ(config.clickReport, 0);
    EXPECT_TRUE(config.idList.empty());
    EXPECT_TRUE(config.sections.empty());
}

struct PairsCase {
    std::wstring body;
    KeyValuePairs expected;
};

KICKOFF_CASE_NAME(PairsCase, body)

class SectionPairsTest : public ConfigFileTest, public testing::WithParamInterface<PairsCase> {};

TEST_P(SectionPairsTest, ReadsLinesAsTrimmedPairs)
{
    // The section after json_1 has a key of its own, which would turn up in the result if reading
    // ran past the section's end. Asking for JSON_1 shows that the section name is matched without
    // regard to case.
    WriteUtf16(ini, L"[json_1]\r\n" + GetParam().body + L"[next]\r\nkey=other\r\n");
    EXPECT_EQ(ReadSectionPairs(ini, L"JSON_1"), GetParam().expected);
}

// A value ends at a second equals sign, so "path=a=b" gives a. A repeated key gives two pairs in
// file order, and a key with nothing after its equals sign is kept with an empty value.
INSTANTIATE_TEST_SUITE_P(Cases, SectionPairsTest,
                         testing::Values(PairsCase{L"path=a=b\r\n", {{L"path", L"a"}}},
                                         PairsCase{L"src=C:\\x.json\r\nnet.port = 8080\r\n",
                                                   {{L"src", L"C:\\x.json"}, {L"net.port", L"8080"}}},
                                         PairsCase{L"a=1\r\na=2\r\n", {{L"a", L"1"}, {L"a", L"2"}}},
                                         PairsCase{L"flag=\r\n", {{L"flag", L""}}},
                                         PairsCase{L"名前=値\r\n", {{L"名前", L"値"}}}, PairsCase{L"", {}}));

// What the private-profile functions read for `key`, asked directly.
std::wstring ProfileValue(const std::wstring& ini, const wchar_t* section, const wchar_t* key)
{
    // The function returns the number of characters copied without the terminating null, so the
    // string is built from that length. A missing key gives the empty default and cannot be told
    // from an empty value here.
    wchar_t value[kIniValueChars] = {};
    const DWORD length = GetPrivateProfileStringW(section, key, L"", value, kIniValueChars, ini.c_str());
    return std::wstring(value, length);
}

// An INI section of `count` keys "k0", "k1", ..., each with its number as its value.
std::wstring ManyKeys(int count)
{
    // The text ends inside the section, so a caller can append a further key line to it.
    std::wstring body = L"[many]\r\n";
    for (int n = 0; n < count; ++n) {
        body += L"k" + std::to_wstring(n) + L"=" + std::to_wstring(n) + L"\r\n";
    }
    return body;
}

TEST_F(ConfigFileTest, AReaderOfManyKeysReadsWhatTheProfileFunctionsRead)
{
    // Three traps for a reader that lists keys: blanks and quotes around a value, a second skv150
    // that must lose to the first, and skv3, which exists in the next section and must read as
    // missing here.
    WriteUtf16(ini, L"[ini_1]\r\nsrc=game.ini\r\nskv2=a\r\n  SKV150 = \" b \"\r\nskv150=second\r\nskv199=z\r\n"
                    L"other=1\r\n[ini_2]\r\nskv3=elsewhere\r\n");
    const SectionReader reader(ini, L"INI_1");
    EXPECT_EQ(reader.Trimmed(L"src"), L"game.ini");
    // Just three of these 199 keys are in the section (2, 150 and 199), so the loop mostly
    // compares answers for missing keys.
    for (int n = 1; n <= 199; ++n) {
        const std::wstring key = L"skv" + std::to_wstring(n);
        EXPECT_EQ(reader.Raw(key.c_str()), ProfileValue(ini, L"ini_1", key.c_str())) << Narrow(key);
    }
    // The quotes are removed but the blanks inside them stay.
    EXPECT_EQ(reader.Raw(L"SKV150"), L" b ");
    EXPECT_EQ(reader.Int(L"other", 7), 1);
    EXPECT_EQ(reader.Int(L"missing", 7), 7);
}

struct KeyListCase {
    const char* name;
    int keys;         // in the section
    bool listed;      // the reader answers from its list of the section's keys
};
KICKOFF_CASE_NAME(KeyListCase, name)

class SectionKeyListTest : public ConfigFileTest, public testing::WithParamInterface<KeyListCase> {};

TEST_P(SectionKeyListTest, KeysMissingWhenTheReaderListedThemAreNotAskedForAgain)
{
    // A key added to the file after the reader listed the section's keys: a reader that
    // answers missing keys from its list does not see it, one that asks the file does.
    const KeyListCase& c = GetParam();
    // Sections of different sizes decide whether the reader can hold a list of the keys; the
    // expected answers for the late key follow from that.
    WriteUtf16(ini, ManyKeys(c.keys));
    const SectionReader reader(ini, L"many");
    // The bound is inclusive, so this makes one read more than kReadsBeforeListing. Each key asked
    // for must exist: with 10 keys in the smallest case, the constant can be at most 9 before that
    // case fails.
    for (int n = 0; n <= SectionReader::kReadsBeforeListing; ++n) {
        EXPECT_EQ(reader.Raw((L"k" + std::to_wstring(n)).c_str()), std::to_wstring(n));
    }
    // The last key shows that a list reaches the end of the section, for example k1999 of 2000
    // keys.
    const std::wstring last = L"k" + std::to_wstring(c.keys - 1);
    EXPECT_EQ(reader.Raw(last.c_str()), std::to_wstring(c.keys - 1));
    WriteUtf16(ini, ManyKeys(c.keys) + L"late=here\r\n");
    // Makes sure Windows already sees the new key. Without this, an empty answer below could come
    // from the file and not from the reader's list.
    ASSERT_EQ(ProfileValue(ini, L"many", L"late"), L"here");
    EXPECT_EQ(reader.Raw(L"late"), c.listed ? L"" : L"here");
    // From the list the key is missing, so the default -1 comes back. From the file its value is
    // "here", which has no digits and reads as 0.
    EXPECT_EQ(reader.Int(L"late", -1), c.listed ? -1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, SectionKeyListTest,
    testing::Values(KeyListCase{"few_keys", 10, true},
                    // Over the first buffer: listed with a larger one.
                    KeyListCase{"keys_over_the_first_list_buffer", 2000, true},
                    // Over the largest: every key is asked for.
                    KeyListCase{"keys_over_the_largest_list_buffer", 12000, false}));

TEST_F(ConfigFileTest, RememberedReadsAnswerAsTheFirstDidUntilRememberingEnds)
{
    // The file changes between the readers: a remembered section answers what it first did
    // (its keys, whatever the buffer or default asked for, and a key it did not have), and
    // once remembering ends every read reads the file.
    WriteUtf16(ini, L"[s]\r\na=1\r\nb=2\r\n");
    // Must come before the first read, since what is read from here on is what later readers get
    // back.
    RememberProfileReads(true);
    // Turns remembering off even if the test leaves early; otherwise later tests would share its
    // state.
    auto forget = ScopeExit([] { RememberProfileReads(false); });
    const SectionReader first(ini, L"s");
    EXPECT_EQ(first.Raw(L"a"), L"1");
    EXPECT_EQ(first.Int(L"b", 0), 2);
    const KeyValuePairs pairs = ReadSectionPairs(ini, L"s");
    EXPECT_EQ(pairs, (KeyValuePairs{{L"a", L"1"}, {L"b", L"2"}}));

    // Both old values change and a key and a section are added, so each answer below shows whether
    // it came from memory or from the file.
    WriteUtf16(ini, L"[s]\r\na=9\r\nb=8\r\nc=7\r\n[t]\r\nd=6\r\n");
    const SectionReader second(ini, L"s");
    EXPECT_EQ(second.Raw(L"a"), L"1");
    EXPECT_EQ(second.Int(L"b", 0), 2);
    EXPECT_EQ(ReadSectionPairs(ini, L"s"), pairs);
    // The file now has c=7, but a key that was absent at the first read stays absent while
    // remembering is on.
    EXPECT_EQ(second.Raw(L"c"), L"");
    // Another buffer size, and another default below, must still be answered from memory and not
    // lead to a new read.
    EXPECT_EQ(second.Raw(L"a", 100), L"1");
    EXPECT_EQ(second.Int(L"b", 5), 2);
    // A section not read before is read from the file.
    EXPECT_EQ(SectionReader(ini, L"t").Raw(L"d"), L"6");

    // The same questions now give the second file's values, 9 for a and 7 for c.
    RememberProfileReads(false);
    EXPECT_EQ(SectionReader(ini, L"s").Raw(L"a"), L"9");
    EXPECT_EQ(SectionReader(ini, L"s").Raw(L"c"), L"7");
}

// Sections of every shape a key may take; remembering answers a plain section's keys from one
// listing of it, and must answer each key, as text and as an integer, exactly as the profile
// functions do when asked one key at a time.
struct RememberedSectionCase {
    const char* name;
    std::wstring lines;  // the section's lines after its header
};
KICKOFF_CASE_NAME(RememberedSectionCase, name)

class RememberedSectionTest : public ConfigFileTest, public testing::WithParamInterface<RememberedSectionCase> {};

TEST_P(RememberedSectionTest, AnswersAsTheProfileFunctionsDo)
{
    // The two cases of a test matching by letter case, and the accented key does so outside ASCII.
    // A key that a section lacks is compared too.
    const std::wstring keys[] = {L"a", L"A", L"b", L"c", L"d", L"gid", L"txt", L"missing", L"k\u00e9", L"skv1"};
    for (const bool utf16 : {true, false}) {
        // The neighbouring sections hold a and c, which are also asked for, so a listing that
        // crossed the section's edges would give x or y where the key should be missing.
        const std::wstring text = L"[before]\r\na=x\r\n[s]\r\n" + GetParam().lines + L"[after]\r\nc=y\r\n";
        if (utf16) {
            WriteUtf16(ini, text);
        } else {
            // Whatever the conversion does to a character, both readers see the same bytes, so the
            // comparison stays fair.
            WriteBytes(ini, WideToAnsi(text));
        }
        std::vector<std::wstring> expected;
        // The expected answers have to be collected before remembering is turned on, so that they
        // come from reading one key at a time.
        const SectionReader direct(ini, L"s");
        for (const std::wstring& key : keys) {
            // The small capacity forces a value to be cut: 12345 in the long_values case cannot
            // fit, and the remembered answer must be cut at the same place.
            for (const std::size_t capacity : {std::size_t{4}, kIniValueChars}) {
                expected.push_back(direct.Raw(key.c_str(), capacity));
            }
            // Two defaults separate a missing key, which gives back each default, from a value
            // without digits, which gives 0 both times.
            for (const std::int32_t fallback : {-7, 0}) {
                expected.push_back(std::to_wstring(direct.Int(key.c_str(), fallback)));
            }
        }
        RememberProfileReads(true);
        // Belongs inside the loop body: it ends remembering after the UTF-16 pass, so the direct
        // reader of the ANSI pass asks the file again.
        auto forget = ScopeExit([] { RememberProfileReads(false); });
        const SectionReader remembered(ini, L"s");
        // Walks through expected in the order it was filled, four answers a key. The loops here
        // must keep the same nesting and order as those above.
        std::size_t at = 0;
        for (const std::wstring& key : keys) {
            for (const std::size_t capacity : {std::size_t{4}, kIniValueChars}) {
                EXPECT_EQ(remembered.Raw(key.c_str(), capacity), expected[at++])
                    << (utf16 ? "UTF-16 " : "ANSI ") << Narrow(key) << " in " << capacity << " characters";
            }
            for (const std::int32_t fallback : {-7, 0}) {
                EXPECT_EQ(std::to_wstring(remembered.Int(key.c_str(), fallback)), expected[at++])
                    << (utf16 ? "UTF-16 " : "ANSI ") << Narrow(key) << " as an integer, default " << fallback;
            }
        }
    }
}

// The integers case covers a value above the signed 32-bit range, the lowest value within it,
// trailing letters, a hexadecimal form and signs. The quoted case has quotes without a partner.
// The last case puts a 3000-character key between a and b, and both neighbours must still be
// answered correctly.
INSTANTIATE_TEST_SUITE_P(
    Sections, RememberedSectionTest,
    testing::Values(
        RememberedSectionCase{"plain", L"a=1\r\nb=two words\r\nc=\r\ngid=1204\r\ntxt=Preparing the game\r\n"},
        RememberedSectionCase{"blanks_around", L"  a  =  12  \r\nb =x= y\r\nskv1=Video$Width=1920\r\n"},
        RememberedSectionCase{"quoted", L"a=\" 1 \"\r\nb='x'\r\nc=\"open\r\nd=close'\r\ntxt=\"\"\r\n"},
        RememberedSectionCase{"twice_and_cases", L"a=1\r\nA=2\r\nb=3\r\nB=4\r\ngid=5\r\nGID=6\r\n"},
        RememberedSectionCase{"integers", L"a=3000000000\r\nb=-2147483648\r\nc=12abc\r\nd=0x10\r\ngid=-0\r\n"
                                          L"txt=999999999\r\nskv1=+5\r\n"},
        RememberedSectionCase{"long_values", L"a=12345\r\nb=abcdefgh\r\nc=abc\r\nd=ab\r\n"},
        RememberedSectionCase{"tabs_and_wide_blanks", L"a=\t1\t\r\nb=2\u3000\r\nc=\u00a03\r\n"},
        RememberedSectionCase{"no_equals_and_comments", L"a\r\n; b=1\r\nb=2\r\nc\r\n"},
        RememberedSectionCase{"non_ascii_keys", L"k\u00e9=1\r\nK\u00c9=2\r\na=3\r\n"},
        RememberedSectionCase{"empty", L""},
        RememberedSectionCase{"over_the_listing", L"a=1\r\n" + std::wstring(3000, L'x') + L"=2\r\nb=3\r\n"}));

TEST_F(ConfigFileTest, LoadTaskFromMissingFileLogsZeroCount)
{
    TaskConfig config;
    // A missing file is no error here: the list is empty and the usual summary line is logged with
    // zeros.
    const TaskList tasks = LoadTask(dir / L"gamepatch\\gconfig.ini", GameFolder(dir.path()), LaunchContext{}, config);
    EXPECT_TRUE(tasks.empty());
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Info] LoadTask gid=0, Count=0"});
}

TEST_F(ConfigFileTest, LoadTaskReadsMainValuesAndHandsTheLaunchArgumentsToTheRunTasksListed)
{
    LaunchContext launch;
    std::strcpy(launch.brightadPosText, "--bapos 7");
    std::strcpy(launch.transmitText, "token");
    // Ids 1 and 2 get the first launch text, ids 3 and 2 the second. So run_2 gets both, joined by
    // a blank with the first text in front, and run_4 gets an empty string. msg_2 shares an id
    // with run_2 and is counted among the five tasks.
    WriteUtf16(ini, L"[main]\r\ngid=1204\r\nClickReport=2\r\naddbrightadpos=1,2\r\ntransmit=3,2\r\n"
                    L"[run_1]\r\nexe=a.exe\r\n[msg_2]\r\n[run_2]\r\n[run_3]\r\n[run_4]\r\n");

    TaskConfig config;
    const TaskList tasks = LoadTask(ini, GameFolder(dir.path()), launch, config);
    ASSERT_EQ(tasks.size(), 5u);
    EXPECT_EQ(config.gid, 1204);
    EXPECT_EQ(config.clickReport, 2);
    EXPECT_EQ(config.brightadPosIds, (IdList{1, 2}));
    EXPECT_EQ(config.transmitIds, (IdList{3, 2}));
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"run_1", L"--bapos 7"}, {L"run_2", L"--bapos 7 token"}, {L"run_3", L"token"}, {L"run_4", L""}};
    for (const auto& [name, arguments] : expected) {
        // Looks tasks up by name, so the check does not depend on their place in the list.
        const auto it = std::find_if(tasks.begin(), tasks.end(), [&](const auto& task) { return task->name == name; });
        ASSERT_NE(it, tasks.end()) << Narrow(name);
        // The arguments are a setting of RunExeTask, so the cast also proves that the section
        // built that type.
        const auto* run = dynamic_cast<const RunExeTask*>(it->get());
        ASSERT_NE(run, nullptr) << Narrow(name);
        EXPECT_EQ(run->settings.launchArguments, arguments) << Narrow(name);
        EXPECT_EQ(run->game.Root(), dir.path());
    }
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Info] LoadTask gid=1204, Count=5"});
}

// The names buffer holds 26000 characters; the private-profile functions cut the last name
// that does not fit. A cut name must not become a section (msg_123 cut to "m" would be a
// message task with id 0).
TEST_F(ConfigFileTest, SectionNamesPastTheBufferAreLeftOutWhole)
{
    // Each name takes its characters and a terminating null. msg_1 to msg_999 use 7884 of the
    // 26000, and at 9 for each four-digit name the rest is used up after about 2000 more, well
    // before 10000.
    std::wstring text;
    for (int id = 1; id <= 10000; ++id) {
        text += L"[msg_" + std::to_wstring(id) + L"]\r\n";
    }
    const TaskConfig config = Read(text);
    ASSERT_FALSE(config.sections.empty());
    // The kept sections must be msg_1, msg_2 and so on without a gap, so a cut or skipped name
    // fails at its own index.
    for (std::size_t i = 0; i < config.sections.size(); ++i) {
        ASSERT_EQ(config.sections[i].sectionName, L"msg_" + std::to_wstring(i + 1));
    }
    EXPECT_LT(config.sections.size(), 10000u);
    EXPECT_EQ(LogLines(),
              std::vector<std::wstring>{L"[Warning] Section Names Over 26000 Characters, Later Sections Left Out"});
}

TEST_F(ConfigFileTest, OneNameLongerThanTheBufferIsNotSeen)
{
    // The name alone is 26004 characters, so no whole name fits. The result is no section at all,
    // with the same warning as for a long list.
    const TaskConfig config = Read(L"[run_" + std::wstring(26000, L'7') + L"]\r\nexe=a.exe\r\n");
    EXPECT_TRUE(config.sections.empty());
    EXPECT_EQ(LogLines(),
              std::vector<std::wstring>{L"[Warning] Section Names Over 26000 Characters, Later Sections Left Out"});
}

// The same for the lines of one section: a cut line would be an edit with a cut value.
TEST_F(ConfigFileTest, SectionLinesPastTheBufferAreLeftOutWhole)
{
    // With a terminating null for each line, the 40 lines come to 3870 characters: 10 of 96 and 30
    // of 97. That is over the 2600 named in the warning, so some lines are kept and some are left
    // out.
    std::wstring body;
    for (int i = 0; i < 40; ++i) {
        body += L"key" + std::to_wstring(i) + L"=" + std::wstring(90, L'a' + (i % 26)) + L"\r\n";
    }
    WriteUtf16(ini, L"[json_1]\r\n" + body);
    const KeyValuePairs pairs = ReadSectionPairs(ini, L"json_1");
    ASSERT_FALSE(pairs.empty());
    EXPECT_LT(pairs.size(), 40u);
    // Comparing the full 90 characters catches a cut value, and the letter that changes from line
    // to line catches a value paired with the wrong key.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].first, L"key" + std::to_wstring(i));
        EXPECT_EQ(pairs[i].second, std::wstring(90, static_cast<wchar_t>(L'a' + (i % 26))));
    }
    EXPECT_EQ(LogLines(),
              std::vector<std::wstring>{L"[Warning] Section json_1 Over 2600 Characters, Later Lines Left Out"});
}

}  // namespace
