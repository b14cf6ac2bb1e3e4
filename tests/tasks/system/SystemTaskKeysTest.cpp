// The keys each system task type reads from its section, and their defaults.
#include "tasks/system/CreateLinkTask.h"
#include "tasks/system/ImportAssociateGamesRegTask.h"
#include "tasks/system/ImportRegTask.h"
#include "tasks/system/OpenUrlTask.h"
#include "tasks/system/OperateFileTask.h"
#include "tasks/system/RunExeTask.h"
#include "tasks/system/RunShellTask.h"
#include "tasks/system/ShowMessageTask.h"
#include "tasks/system/WaitTask.h"

#include "CaseNames.h"
#include "TaskKeys.h"

#include <gtest/gtest.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

using SystemTaskKeysTest = TaskKeysTest;

// Every section here is empty, so the values checked are the ones each task type falls back on
// when a key is missing.
TEST_F(SystemTaskKeysTest, DefaultsWithoutKeys)
{
    auto link = Make<CreateLinkTask>(1, L"link_1", L"");
    EXPECT_EQ(link->type, kTaskLink);
    EXPECT_EQ(link->wait, 1);
    EXPECT_EQ(link->settings.linkType, 1);
    EXPECT_EQ(link->settings.src, L"");

    auto file = Make<OperateFileTask>(2, L"file_2", L"");
    EXPECT_EQ(file->wait, 1);
    EXPECT_EQ(file->settings.op, 1);
    EXPECT_EQ(file->settings.os, 0);

    auto reg = Make<ImportRegTask>(3, L"reg_3", L"");
    // A missing key gives the backslash, the same as code 1. That differs from a key with an
    // unlisted code such as 0, which gives L'\0' (see RegDelimiterTest).
    EXPECT_EQ(reg->settings.delimiter, L'\\');

    auto run = Make<RunExeTask>(4, L"run_4", L"");
    EXPECT_EQ(run->settings.show, 1);
    EXPECT_FALSE(run->settings.waitProcessExit);

    auto msg = Make<ShowMessageTask>(6, L"msg_6", L"");
    EXPECT_EQ(msg->settings.continueValue, 0);  // a message without "continue" stops the run
    EXPECT_EQ(msg->settings.title, L"");

    auto shell = Make<RunShellTask>(7, L"shell_7", L"");
    EXPECT_EQ(shell->settings.show, 0);

    auto wait = Make<WaitTask>(12, L"wait_12", L"");
    EXPECT_EQ(wait->settings.time, 0);

    // Link and file tasks have their wait checked above. These five types go through the base
    // class pointer, and the name is printed because a failure in the loop would otherwise not
    // tell which task it was.
    for (const std::shared_ptr<Task>& task : std::vector<std::shared_ptr<Task>>{reg, run, msg, shell, wait}) {
        EXPECT_EQ(task->wait, 1) << Narrow(task->name);
    }
}

TEST_F(SystemTaskKeysTest, KeysAreReadIntoSettings)
{
    // Blanks around the key and at the end of the value are dropped, so "src = [1]\data " is read
    // as "[1]\data". The [1] is still in place after reading, and the name keeps its capitals.
    auto link = Make<CreateLinkTask>(5, L"LINK_5", L"src = [1]\\data \r\ndst=C:\\d\r\ntype=3\r\nwait=0\r\n");
    EXPECT_EQ(link->id, 5);
    EXPECT_EQ(link->name, L"LINK_5");
    EXPECT_EQ(link->settings.src, L"[1]\\data");
    EXPECT_EQ(link->settings.dst, L"C:\\d");
    EXPECT_EQ(link->settings.linkType, 3);
    EXPECT_EQ(link->wait, 0);  // runs on a thread of its own

    auto file = Make<OperateFileTask>(1, L"file_1", L"src=a\r\ndst=b\r\nop=4\r\nos=10\r\nwait=0\r\n");
    EXPECT_EQ(file->settings.op, 4);
    EXPECT_EQ(file->settings.os, 10);
    EXPECT_EQ(file->wait, 0);

    // Quotes are taken off and the blanks inside them trimmed: " game.exe " becomes game.exe. For
    // wait_process_exit, 7 counts as true just as 1 would, so the flag is not a comparison with 1.
    auto run = Make<RunExeTask>(
        2, L"run_2", L"exe=\" game.exe \"\r\nparam=\" -w 1 \"\r\nshow=0\r\nwait_process_exit=7\r\nwait=0\r\n");
    EXPECT_EQ(run->settings.exe, L"game.exe");
    EXPECT_EQ(run->settings.param, L"-w 1");
    EXPECT_EQ(run->settings.show, 0);
    EXPECT_TRUE(run->settings.waitProcessExit);
    EXPECT_EQ(run->wait, 1);  // wait is a key of link and file tasks only

    auto ass = Make<ImportAssociateGamesRegTask>(3, L"assreg_3", L"ass_gids=\" 1, 2 \"\r\n");
    // Unlike exe, param and title, this value loses its quotes but keeps the blanks inside them.
    EXPECT_EQ(ass->settings.assGids, L" 1, 2 ");

    auto msg = Make<ShowMessageTask>(4, L"msg_4", L"title=\" Hello \"\r\ntxt=游戏\r\ncontinue=-1\r\n");
    EXPECT_EQ(msg->settings.title, L"Hello");
    EXPECT_EQ(msg->settings.txt, L"游戏");
    EXPECT_EQ(msg->settings.continueValue, -1);

    auto url = Make<OpenUrlTask>(5, L"url_5", L"exe=http://example.invalid/\r\nparam=x\r\n");
    EXPECT_EQ(url->settings.exe, L"http://example.invalid/");
    EXPECT_EQ(url->settings.param, L"x");

    auto shell = Make<RunShellTask>(6, L"shell_6", L"run=echo hi\r\nshow=5\r\n");
    EXPECT_EQ(shell->settings.run, L"echo hi");
    EXPECT_EQ(shell->settings.show, 5);

    auto wait = Make<WaitTask>(7, L"wait_7", L"time=-5\r\n");
    // A negative time is stored as read, not clamped to 0; WaitTaskTest covers how such a task
    // runs.
    EXPECT_EQ(wait->settings.time, -5);
}

// The code is kept as text because it is pasted into the section as it stands.
struct DelimiterCase {
    const wchar_t* value;
    wchar_t expected;
};
KICKOFF_CASE_NAME(DelimiterCase, value)

class RegDelimiterTest : public SystemTaskKeysTest, public testing::WithParamInterface<DelimiterCase> {};

TEST_P(RegDelimiterTest, MapsDelimiterCode)
{
    // For the value 2 the section reads "src=a.reg", then "delimiter=2", and the setting must
    // become a slash.
    auto reg = Make<ImportRegTask>(1, L"reg_1", std::wstring(L"src=a.reg\r\ndelimiter=") + GetParam().value + L"\r\n");
    EXPECT_EQ(reg->settings.delimiter, GetParam().expected);
}

// Codes 1 and 2 choose a separator; 3, 0 and -1 all end as the null character.
INSTANTIATE_TEST_SUITE_P(Codes, RegDelimiterTest,
                         testing::Values(DelimiterCase{L"1", L'\\'}, DelimiterCase{L"2", L'/'},
                                         DelimiterCase{L"3", L'\0'}, DelimiterCase{L"0", L'\0'},
                                         DelimiterCase{L"-1", L'\0'}));

}  // namespace
