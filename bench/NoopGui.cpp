// References for the start-up benchmark: statically linked GUI-subsystem programs that do
// nothing. With KICKOFF_PLATFORM_START they first bring up user32, COM on the main thread and
// GDI+: what a launcher that started them up front would pay at every start under Wine, while
// Kickoff64 starts each only for a task that uses it.
#include <windows.h>

#ifdef KICKOFF_PLATFORM_START
#include <objbase.h>
#include <gdiplus.h>
#endif

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
#ifdef KICKOFF_PLATFORM_START
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    (void)Gdiplus::GdiplusStartup(&token, &input, nullptr);
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    (void)GetActiveWindow();
    CoUninitialize();
    Gdiplus::GdiplusShutdown(token);
#endif
    return 0;
}
