#include "WaitTask.h"

#include "core/Handles.h"

#include <windows.h>

namespace kickoff {

int WaitTask::Run(std::int32_t* /*continueRun*/)
{
    if (time <= 0) {
        return 0;
    }
    // An event nobody signals: the wait lasts the full time.
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (event) {
        WaitForSingleObject(event.get(), static_cast<DWORD>(time));
    } else {
        Sleep(static_cast<DWORD>(time));
    }
    return 0;
}

}  // namespace kickoff
