// Builds only for 32-bit Windows: the archive host's structure layouts are checked this way.
#include <windows.h>

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 4, "this target is built for x86 only");
static_assert(sizeof(HANDLE) == 4 && sizeof(DWORD) == 4, "32-bit Windows types expected");

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
