#include "tasks/system/WaitTask.h"

#include "base/Handles.h"
#include "config/SectionReader.h"

#include <windows.h>

namespace kickoff {

std::shared_ptr<Task> WaitTask::Make(std::int32_t id, const SectionReader& keys)
{
    return std::make_shared<WaitTask>(id, keys.section(), Settings{keys.Int(L"time", 0)});
}

int WaitTask::Run(std::int32_t* /*continueRun*/)
{
    if (settings.time <= 0) {
        return 0;
    }
    // An event nobody signals: the wait lasts the full time.
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (event) {
        WaitForSingleObject(event.get(), static_cast<DWORD>(settings.time));
    } else {
        Sleep(static_cast<DWORD>(settings.time));
    }
    return 0;
}

}  // namespace kickoff
