#include "tasks/system/WaitTask.h"

#include "base/Handles.h"
#include "base/TextHelpers.h"
#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"

#include <windows.h>

namespace kickoff {

std::shared_ptr<Task> WaitTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<WaitTask>(id, keys.section(), Settings{keys.Int(L"time", 0)}, inputs.game);
}

void WaitTask::Check(TaskCheck& check) const
{
    // A pause a player would wait through is seconds long; minutes or days are a unit mistake.
    constexpr std::int32_t kLongestSensibleMs = 10 * 60 * 1000;
    check.OnKey(L"time");
    if (settings.time <= 0) {
        check.Note(L"No pause (time is 0 or less)");
    } else if (settings.time > kLongestSensibleMs) {
        const std::int64_t seconds = settings.time / 1000;
        check.Warn(FormatText(L"time %d ms is %lld h %lld min %lld s: the launch pauses that long (time is in "
                              L"milliseconds)",
                              settings.time, seconds / 3600, seconds / 60 % 60, seconds % 60));
    }
}

Next WaitTask::Run()
{
    if (settings.time <= 0) {
        return Next::Go;
    }
    // An event nobody signals: the wait lasts the full time.
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (event) {
        WaitForSingleObject(event.get(), static_cast<DWORD>(settings.time));
    } else {
        Sleep(static_cast<DWORD>(settings.time));
    }
    return Next::Go;
}

}  // namespace kickoff
