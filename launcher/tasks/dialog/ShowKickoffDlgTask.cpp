#include "tasks/dialog/ShowKickoffDlgTask.h"

#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "tasks/dialog/LauncherDialog.h"

namespace kickoff {

std::shared_ptr<Task> ShowKickoffDlgTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<ShowKickoffDlgTask>(id, keys.section(), Settings{keys.iniPath()}, inputs.game);
}

void ShowKickoffDlgTask::Check(TaskCheck& check) const
{
    CheckLauncherDialog(check);
}

Next ShowKickoffDlgTask::Run()
{
    // Whatever happens in the dialog, the run goes on with the next task.
    (void)ShowLauncherDialog(settings.configPath, name, game);
    return Next::Go;
}

}  // namespace kickoff
