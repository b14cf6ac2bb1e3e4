#include "tasks/system/ShowMessageTask.h"

#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"

#include <windows.h>

namespace kickoff {

std::shared_ptr<Task> ShowMessageTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<ShowMessageTask>(
        id, keys.section(), Settings{keys.Trimmed(L"title"), keys.Trimmed(L"txt"), keys.Int(L"continue", 0)}, inputs.game);
}

void ShowMessageTask::Check(TaskCheck& check) const
{
    if (settings.continueValue == 0) {
        check.OnKey(L"continue");
        check.Note(L"The run stops after this message (continue is 0)");
        check.stopsRun = true;
    }
}

Next ShowMessageTask::Run()
{
    // Whichever way the box is closed (OK, the close button, Esc), the run goes on as
    // continueValue says.
    MessageBoxW(GetActiveWindow(), settings.txt.c_str(), settings.title.c_str(), MB_OK | MB_ICONINFORMATION);
    return settings.continueValue == 0 ? Next::Stop : Next::Go;
}

}  // namespace kickoff
