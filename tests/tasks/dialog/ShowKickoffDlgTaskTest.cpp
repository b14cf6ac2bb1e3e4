/*
 * Builds a dialog task from an INI section and checks that it keeps that file's path, has the
 * dialog type and waits by default.
 */
#include "tasks/dialog/ShowKickoffDlgTask.h"

#include "TaskKeys.h"

#include <gtest/gtest.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

TEST(ShowKickoffDlgTaskKeys, ReadsTheDialogKeysFromTheConfigurationItCameFrom)
{
    TempDir dir;
    const std::wstring ini = dir / L"gconfig.ini";
    auto dlg = MakeFromSection<ShowKickoffDlgTask>(ini, 13, L"dlg_13", L"");
    EXPECT_EQ(dlg->settings.configPath, ini);
    EXPECT_EQ(dlg->type, kTaskDlg);
    EXPECT_EQ(dlg->wait, 1);
}

}  // namespace
