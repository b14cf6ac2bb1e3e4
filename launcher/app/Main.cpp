#include "app/RunSequence.h"

#include <windows.h>

int main(int argc, char** argv)
{
    const int code = kickoff::RunKickoff(argc, argv);
    // The run has closed everything it wrote. It ends here rather than through the C runtime's
    // exit, whose static destructors delete the keys of thread-local data under a lock of the
    // thread library: a launch was seen waiting there for ever after "Kickoff End".
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    return code;
}
