/*
 * Checks how sections of a config file become task objects. Each test writes a small file to the
 * path held by the fixture; Make derives id and type from the section name, has MakeTask build the
 * task and returns it as the expected class, so that its fields can be read. The selection tests
 * hand a parsed config to SelectTasks instead and compare the names of the built tasks, which
 * shows both choice and order. No task is run here.
 */
#include "config/TaskFactory.h"
#include "core/Logger.h"
#include "dialog/ShowKickoffDlgTask.h"
#include "tasks/documents/ModifyIniTask.h"
#include "tasks/documents/ModifyJsonTask.h"
#include "tasks/documents/ModifyXmlTask.h"
#include "tasks/system/CreateLinkTask.h"
#include "tasks/system/ImportAssociateGamesRegTask.h"
#include "tasks/system/ImportRegTask.h"
#include "tasks/system/OpenUrlTask.h"
#include "tasks/system/OperateFileTask.h"
#include "tasks/system/RunExeTask.h"
#include "tasks/system/RunShellTask.h"
#include "tasks/system/ShowMessageTask.h"
#include "tasks/system/WaitTask.h"

#include "ConfigFiles.h"
#include "LoggedTest.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kickoff;
using namespace kickoff::test;

namespace {

class TaskFactoryTest : public LoggedTest {
protected:
    // Builds the task of one section written into a fresh gconfig.ini.
    template <typename T>
    std::shared_ptr<T> Make(const std::wstring& section, const std::wstring& body)
    {
        // The section after the tested one has its own src, so a read that strays past the end of
        // the tested section would show up as a non-empty src.
        WriteUtf16(ini, L"[" + section + L"]\r\n" + body + L"[other_1]\r\nsrc=elsewhere\r\n");
        std::shared_ptr<Task> task = MakeTask(TaskIdOfSection(section), TaskTypeOfSection(section), section, ini);
        EXPECT_NE(task, nullptr);
        auto typed = std::dynamic_pointer_cast<T>(task);
        EXPECT_NE(typed, nullptr) << "wrong class for " << Narrow(section);
        return typed;
    }

    TaskConfig Config(const std::wstring& text) { return WriteAndReadConfig(ini, text); }

    std::wstring ini = dir / L"gconfig.ini";
};

std::vector<std::wstring> Names(const TaskList& tasks)
{
    std::vector<std::wstring> names;
    for (const auto& task : tasks) {
        names.push_back(task->name);
    }
    return names;
}

TEST_F(TaskFactoryTest, DefaultsOfEveryTypeWithoutKeys)
{
    auto link = Make<CreateLinkTask>(L"link_1", L"");
    EXPECT_EQ(link->type, kTaskLink);
    EXPECT_EQ(link->wait, 1);
    EXPECT_EQ(link->linkType, 1);
    EXPECT_EQ(link->src, L"");

    auto file = Make<OperateFileTask>(L"file_2", L"");
    EXPECT_EQ(file->wait, 1);
    EXPECT_EQ(file->op, 1);
    EXPECT_EQ(file->os, 0);

    auto reg = Make<ImportRegTask>(L"reg_3", L"");
    EXPECT_EQ(reg->delimiter, L'\\');

    auto run = Make<RunExeTask>(L"run_4", L"");
    EXPECT_EQ(run->show, 1);
    EXPECT_FALSE(run->waitProcessExit);

    auto msg = Make<ShowMessageTask>(L"msg_6", L"");
    EXPECT_EQ(msg->continueValue, 0);  // a message without "continue" stops the run
    EXPECT_EQ(msg->title, L"");

    auto shell = Make<RunShellTask>(L"shell_7", L"");
    EXPECT_EQ(shell->show, 0);

    auto ini = Make<ModifyIniTask>(L"ini_8", L"");
    EXPECT_TRUE(ini->edits.empty());

    auto json = Make<ModifyJsonTask>(L"json_10", L"");
    EXPECT_EQ(json->src, L"");
    EXPECT_TRUE(json->edits.empty());

    auto wait = Make<WaitTask>(L"wait_12", L"");
    EXPECT_EQ(wait->time, 0);

    auto dlg = Make<ShowKickoffDlgTask>(L"dlg_13", L"");
    // The local ini hides the fixture's path of that name, hence this->. The dialog task gets the
    // path of the file it was built from, without a key for it.
    EXPECT_EQ(dlg->configPath, this->ini);

    for (const std::shared_ptr<Task>& task :
         std::vector<std::shared_ptr<Task>>{reg, run, msg, shell, ini, json, wait, dlg}) {
        EXPECT_EQ(task->wait, 1) << Narrow(task->name);
    }
}

TEST_F(TaskFactoryTest, KeysAreReadIntoFields)
{
    // The type prefix is matched in upper case too, while name keeps the spelling of the file.
    // Spaces around src go, and [1] stays as written when the task is built.
    auto link = Make<CreateLinkTask>(L"LINK_5", L"src = [1]\\data \r\ndst=C:\\d\r\ntype=3\r\nwait=0\r\n");
    EXPECT_EQ(link->id, 5);
    EXPECT_EQ(link->name, L"LINK_5");
    EXPECT_EQ(link->src, L"[1]\\data");
    EXPECT_EQ(link->dst, L"C:\\d");
    EXPECT_EQ(link->linkType, 3);
    EXPECT_EQ(link->wait, 0);  // runs on a thread of its own

    auto file = Make<OperateFileTask>(L"file_1", L"src=a\r\ndst=b\r\nop=4\r\nos=10\r\nwait=0\r\n");
    EXPECT_EQ(file->op, 4);
    EXPECT_EQ(file->os, 10);
    EXPECT_EQ(file->wait, 0);

    // The quotes come off and the spaces inside them are trimmed as well, so " game.exe " ends as
    // game.exe. wait_process_exit=7 shows that a value other than 1 also counts as true.
    auto run = Make<RunExeTask>(
        L"run_2", L"exe=\" game.exe \"\r\nparam=\" -w 1 \"\r\nshow=0\r\nwait_process_exit=7\r\nwait=0\r\n");
    EXPECT_EQ(run->exe, L"game.exe");
    EXPECT_EQ(run->param, L"-w 1");
    EXPECT_EQ(run->show, 0);
    EXPECT_TRUE(run->waitProcessExit);
    EXPECT_EQ(run->wait, 1);  // wait is a key of link and file tasks only

    // Here the quotes come off but the spaces inside them stay, unlike exe and param above.
    auto ass = Make<ImportAssociateGamesRegTask>(L"assreg_3", L"ass_gids=\" 1, 2 \"\r\n");
    EXPECT_EQ(ass->assGids, L" 1, 2 ");

    auto msg = Make<ShowMessageTask>(L"msg_4", L"title=\" Hello \"\r\ntxt=游戏\r\ncontinue=-1\r\n");
    EXPECT_EQ(msg->title, L"Hello");
    EXPECT_EQ(msg->txt, L"游戏");
    EXPECT_EQ(msg->continueValue, -1);

    auto url = Make<OpenUrlTask>(L"url_5", L"exe=http://example.invalid/\r\nparam=x\r\n");
    EXPECT_EQ(url->exe, L"http://example.invalid/");
    EXPECT_EQ(url->param, L"x");

    auto shell = Make<RunShellTask>(L"shell_6", L"run=echo hi\r\nshow=5\r\n");
    EXPECT_EQ(shell->run, L"echo hi");
    EXPECT_EQ(shell->show, 5);

    auto wait = Make<WaitTask>(L"wait_7", L"time=-5\r\n");
    EXPECT_EQ(wait->time, -5);
}

struct DelimiterCase {
    const wchar_t* value;
    wchar_t expected;
};

// Names the case in test listings.
void PrintTo(const DelimiterCase& c, std::ostream* os)
{
    *os << kickoff::test::Narrow(c.value);
}

class RegDelimiterTest : public TaskFactoryTest, public testing::WithParamInterface<DelimiterCase> {};

// Code 1 gives a backslash, 2 a slash, and the other codes tried give L'\0'. An explicit 0
// therefore differs from a missing key, which leaves the default backslash.
TEST_P(RegDelimiterTest, MapsDelimiterCode)
{
    auto reg = Make<ImportRegTask>(L"reg_1", std::wstring(L"src=a.reg\r\ndelimiter=") + GetParam().value + L"\r\n");
    EXPECT_EQ(reg->delimiter, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, RegDelimiterTest,
                         testing::Values(DelimiterCase{L"1", L'\\'}, DelimiterCase{L"2", L'/'},
                                         DelimiterCase{L"3", L'\0'}, DelimiterCase{L"0", L'\0'},
                                         DelimiterCase{L"-1", L'\0'}));

TEST_F(TaskFactoryTest, IniEditsComeFromSkvKeysInNumberOrderUntrimmedUpTo199)
{
    // Edits follow the key number, not the file: skv3 is written first but comes second. The empty
    // skv2 is left out without ending the search, and skv0 and skv200 lie outside the range. Only
    // the first = separates key and value, so S$k=1 stays whole. The quoted " last " keeps its
    // spaces, while src is trimmed.
    auto ini = Make<ModifyIniTask>(L"ini_1", L"src= C:\\a.ini \r\nskv3=S$k=3\r\nskv1=S$k=1\r\nskv200=never\r\n"
                                             L"skv199=\" last \"\r\nskv2=\r\nskv0=zero\r\n");
    EXPECT_EQ(ini->src, L"C:\\a.ini");
    EXPECT_EQ(ini->edits, (std::vector<std::wstring>{L"S$k=1", L"S$k=3", L" last "}));
}

TEST_F(TaskFactoryTest, DocumentSectionsTakeTheFirstExactSrcLine)
{
    // The key must be src in lower case: SRC becomes an ordinary edit and the source stays empty.
    auto json = Make<ModifyJsonTask>(L"json_1", L"SRC=C:\\a.json\r\nnet.port=8080\r\n");
    EXPECT_EQ(json->src, L"");
    EXPECT_EQ(json->edits, (KeyValuePairs{{L"SRC", L"C:\\a.json"}, {L"net.port", L"8080"}}));

    // src need not come first. The first such line is taken out as the trimmed path, and the
    // second stays among the edits.
    auto xml = Make<ModifyXmlTask>(L"xml_2", L"a@b=1\r\nsrc= C:\\first.xml \r\nsrc=C:\\second.xml\r\n");
    EXPECT_EQ(xml->src, L"C:\\first.xml");
    EXPECT_EQ(xml->edits, (KeyValuePairs{{L"a@b", L"1"}, {L"src", L"C:\\second.xml"}}));
}

TEST_F(TaskFactoryTest, CodesOutsideTheRangeBuildNothing)
{
    WriteUtf16(ini, L"[x_1]\r\n");
    EXPECT_EQ(MakeTask(1, 0, L"x_1", ini), nullptr);
    EXPECT_EQ(MakeTask(1, 14, L"x_1", ini), nullptr);
    EXPECT_EQ(MakeTask(1, -3, L"x_1", ini), nullptr);
}

TEST_F(TaskFactoryTest, WithoutIdListEverySectionIsBuiltInIdOrder)
{
    // Sections of equal id keep their file order, so wait_1 comes before run_1, and msg_2 goes
    // last although it is written first. runtime_1 begins with run but still builds no task.
    const TaskList tasks = SelectTasks(Config(L"[msg_2]\r\n[wait_1]\r\n[run_1]\r\n[runtime_1]\r\n"));
    EXPECT_EQ(Names(tasks), (std::vector<std::wstring>{L"wait_1", L"run_1", L"msg_2"}));
}

TEST_F(TaskFactoryTest, IdListSelectsAllSectionsOfEachIdEachTimeItIsListed)
{
    // The ids are looked up in list order: 2 gives msg_2, 1 gives run_1 and file_1, and 2 gives
    // msg_2 again. wait_3 is not listed and is left out.
    const TaskList tasks =
        SelectTasks(Config(L"[main]\r\nidlist=2,1,2\r\n[run_1]\r\n[file_1]\r\n[msg_2]\r\n[wait_3]\r\n"));
    EXPECT_EQ(Names(tasks), (std::vector<std::wstring>{L"msg_2", L"run_1", L"file_1", L"msg_2"}));
    EXPECT_NE(tasks[0], tasks[3]);  // built twice: two objects
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TaskFactoryTest, UnknownIdIsLoggedAndSkipped)
{
    const TaskList tasks = SelectTasks(Config(L"[main]\r\nidlist=9,1\r\n[run_1]\r\n[wait_1]\r\n"));
    EXPECT_EQ(Names(tasks), (std::vector<std::wstring>{L"run_1", L"wait_1"}));
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Warning] Unknown Task Id: 9"});
}

}  // namespace
