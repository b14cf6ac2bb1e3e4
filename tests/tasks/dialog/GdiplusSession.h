#pragma once
// GDI+ for the decoding tests, started once for the test program as the launcher starts it
// once for its process.

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

namespace kickoff::test {

inline void StartGdiplusOnce()
{
    static const bool started = [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    (void)started;
}

}  // namespace kickoff::test
