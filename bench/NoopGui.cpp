// Reference for the start-up benchmark: a statically linked GUI-subsystem program that
// returns at once.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
