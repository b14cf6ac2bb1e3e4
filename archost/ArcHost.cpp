// The archive host: a helper process without a window that an archiver starts with the name
// of a shared mapping, to test or extract one ACE archive through the library beside it.
#include "archost/HostMain.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // The library may fault; no error box may wait on a seat for a user who is not there.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    archost::RunHost(GetCommandLineW());
    return 0;
}
