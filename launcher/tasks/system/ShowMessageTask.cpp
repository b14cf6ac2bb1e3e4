#include "ShowMessageTask.h"

#include <windows.h>

namespace kickoff {

int ShowMessageTask::Run(std::int32_t* continueRun)
{
    // Whichever way the box is closed (OK, the close button, Esc), the run goes on as
    // continueValue says.
    MessageBoxW(GetActiveWindow(), txt.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
    if (continueRun != nullptr) {
        *continueRun = continueValue;
    }
    return 0;
}

}  // namespace kickoff
