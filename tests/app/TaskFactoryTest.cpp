/*
 * Builds tasks from small configurations and checks which objects come out, in which order and
 * with which common fields. Some tests call MakeTask directly with an id, a type code and a
 * section name; others go through SelectTasks, which picks the sections of a configuration that
 * has been read. Both take the same TaskInputs, which carry the game folder into the tasks. The
 * ini file has to be written first in either case, because tasks read their keys from it while
 * they are built.
 */
#include "app/TaskFactory.h"
#include "base/Logger.h"

#include "CaseNames.h"
#include "ConfigFiles.h"
#include "LoggedTest.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// Select runs the whole path: write the text, read it as a configuration, build the tasks. Tests
// of MakeTask write the file themselves and pass its path.
class TaskFactoryTest : public LoggedTest {
protected:
    TaskConfig Config(const std::wstring& text) { return WriteAndReadConfig(ini, text); }
    TaskList Select(const std::wstring& text) { return SelectTasks(Config(text), inputs); }

    std::wstring ini = dir / L"gconfig.ini";
    // A game the test program is not in: every task must be given its folder.
    TaskInputs inputs{GameFolder(L"D:\\Games\\Elsewhere")};
};

// Gives the names in list order, so a comparison checks the order and repeats of the built tasks
// too.
std::vector<std::wstring> Names(const TaskList& tasks)
{
    std::vector<std::wstring> names;
    for (const auto& task : tasks) {
        names.push_back(task->name);
    }
    return names;
}

struct KeywordCase {
    const wchar_t* section;
    std::int32_t type;
    std::int32_t id;
};
KICKOFF_CASE_NAME(KeywordCase, section)

class TaskFactoryKeywordTest : public TaskFactoryTest, public testing::WithParamInterface<KeywordCase> {};

// Each row of the table: the keyword's sections get the row's type code, and MakeTask builds
// an object of that type with the section's id and name, for the game it is given.
TEST_P(TaskFactoryKeywordTest, EveryKeywordBuildsItsType)
{
    const KeywordCase& c = GetParam();
    // The section is left empty, so the task has to be built with no keys at all.
    WriteUtf16(ini, std::wstring(L"[") + c.section + L"]\r\n");
    ASSERT_EQ(TaskTypeOfSection(c.section), c.type);
    const std::shared_ptr<Task> task = MakeTask(c.id, c.type, c.section, ini, inputs);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->type, c.type);
    EXPECT_EQ(task->id, c.id);
    EXPECT_EQ(task->name, c.section);
    // With no wait key in the section, 1 is the value for each type in the table.
    EXPECT_EQ(task->wait, 1);
    // The folder was given without a trailing backslash and comes back with one.
    EXPECT_EQ(task->game.Root(), L"D:\\Games\\Elsewhere\\");
}

// The last row combines a shortened keyword in capitals with a negative id.
INSTANTIATE_TEST_SUITE_P(
    Table, TaskFactoryKeywordTest,
    testing::Values(KeywordCase{L"link_1", kTaskLink, 1}, KeywordCase{L"file_2", kTaskFile, 2},
                    KeywordCase{L"reg_3", kTaskReg, 3}, KeywordCase{L"run_4", kTaskRun, 4},
                    KeywordCase{L"url_5", kTaskUrl, 5}, KeywordCase{L"msg_6", kTaskMsg, 6},
                    KeywordCase{L"shell_7", kTaskShell, 7}, KeywordCase{L"ini_8", kTaskIni, 8},
                    KeywordCase{L"assreg_9", kTaskAssReg, 9}, KeywordCase{L"json_10", kTaskJson, 10},
                    KeywordCase{L"xml_11", kTaskXml, 11}, KeywordCase{L"wait_12", kTaskWait, 12},
                    KeywordCase{L"dlg_13", kTaskDlg, 13}, KeywordCase{L"LI_-2", kTaskLink, -2}));

TEST_F(TaskFactoryTest, LinkAndFileTasksReadTheirWaitKey)
{
    // The value 0 differs from the default 1, so it can only have come from the file.
    const TaskList tasks = Select(L"[link_1]\r\nwait=0\r\n[file_2]\r\nwait=0\r\n[run_3]\r\nwait=0\r\n");
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0]->wait, 0);
    EXPECT_EQ(tasks[1]->wait, 0);
    EXPECT_EQ(tasks[2]->wait, 1);  // wait is a key of link and file tasks only
}

TEST_F(TaskFactoryTest, CodesOutsideTheRangeBuildNothing)
{
    // The section exists, so a null result is due to the type code. Code 0 is also what an unknown
    // section name gets.
    WriteUtf16(ini, L"[x_1]\r\n");
    EXPECT_EQ(MakeTask(1, 0, L"x_1", ini, inputs), nullptr);
    EXPECT_EQ(MakeTask(1, 14, L"x_1", ini, inputs), nullptr);
    EXPECT_EQ(MakeTask(1, -3, L"x_1", ini, inputs), nullptr);
}

TEST_F(TaskFactoryTest, WithoutIdListEverySectionIsBuiltInIdOrder)
{
    // Ids put msg_2 last although it is written first; wait_1 and run_1 share an id and keep their
    // file order. The runtime section builds no task.
    const TaskList tasks = Select(L"[msg_2]\r\n[wait_1]\r\n[run_1]\r\n[runtime_1]\r\n");
    EXPECT_EQ(Names(tasks), (std::vector<std::wstring>{L"wait_1", L"run_1", L"msg_2"}));
}

TEST_F(TaskFactoryTest, IdListSelectsAllSectionsOfEachIdEachTimeItIsListed)
{
    // The order of the list wins over the order of ids: msg_2 for 2, then run_1 and file_1 for 1,
    // then msg_2 again. wait_3 is not listed and so is not built.
    const TaskList tasks =
        Select(L"[main]\r\nidlist=2,1,2\r\n[run_1]\r\n[file_1]\r\n[msg_2]\r\n[wait_3]\r\n");
    EXPECT_EQ(Names(tasks), (std::vector<std::wstring>{L"msg_2", L"run_1", L"file_1", L"msg_2"}));
    EXPECT_NE(tasks[0], tasks[3]);  // built twice: two objects
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TaskFactoryTest, UnknownIdIsLoggedAndSkipped)
{
    // Id 9 has no section: it costs one warning, and the ids after it are still built.
    const TaskList tasks = Select(L"[main]\r\nidlist=9,1\r\n[run_1]\r\n[wait_1]\r\n");
    EXPECT_EQ(Names(tasks), (std::vector<std::wstring>{L"run_1", L"wait_1"}));
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Warning] Unknown Task Id: 9"});
}

}  // namespace
