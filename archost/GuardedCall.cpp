#include "archost/GuardedCall.h"

// How the call is guarded, and why this way:
//
// g++ for mingw has no __try/__except. Its catch (...) does not see structured exceptions on
// x64, and its x86 (DWARF) C++ exceptions cannot pass through the library's frames at all.
// A vectored handler would see every exception first, including those the library raises and
// handles itself, and would wrongly end calls that were going fine.
//
// So the guard is the process's top-level exception filter, installed for the duration of
// the call. The system consults it only after every frame of the library has declined the
// exception, which is exactly "raised and not handled inside the library". The filter then
// jumps back to the call site with __builtin_longjmp: gcc's own jump that restores the
// registers the call site saved with __builtin_setjmp and unwinds nothing. The library's
// frames are abandoned as they stand; the host does not call into the library again and ends
// the run as failed.
//
// On x86 the thread's chain of exception registrations (fs:[0]) still names the library's
// abandoned frames and those of the exception dispatcher after such a jump; it is put back
// to the value it had before the call, else the next exception would walk dead stack. x64
// keeps no such chain: its unwinding is table-based.

namespace archost {

namespace {

struct Landing {
    void* jump[5];  // __builtin_setjmp's buffer
    bool armed;
    DWORD exceptionCode;
#if defined(__i386__)
    EXCEPTION_REGISTRATION_RECORD* registrations;
#endif
};

Landing g_landing;

#if defined(__i386__)
// The head of the thread's registration chain, the first word of its information block.
EXCEPTION_REGISTRATION_RECORD* Registrations() noexcept
{
    EXCEPTION_REGISTRATION_RECORD* head;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void SetRegistrations(EXCEPTION_REGISTRATION_RECORD* head) noexcept
{
    __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}
#endif

LONG WINAPI JumpBackToCaller(EXCEPTION_POINTERS* info)
{
    if (!g_landing.armed) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    g_landing.armed = false;
    g_landing.exceptionCode = info != nullptr && info->ExceptionRecord != nullptr ? info->ExceptionRecord->ExceptionCode : 0;
    __builtin_longjmp(g_landing.jump, 1);
}

}  // namespace

// Not inlined: __builtin_setjmp's frame must be this function's own, alive for the whole call.
__attribute__((noinline)) bool CallGuarded(GuardedFunction function, void* context, int& result,
                                           DWORD& exceptionCode) noexcept
{
    const LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(JumpBackToCaller);
#if defined(__i386__)
    g_landing.registrations = Registrations();
#endif
    bool completed = false;
    if (__builtin_setjmp(g_landing.jump) == 0) {
        g_landing.armed = true;
        result = function(context);
        g_landing.armed = false;
        completed = true;
    } else {
#if defined(__i386__)
        SetRegistrations(g_landing.registrations);
#endif
        exceptionCode = g_landing.exceptionCode;
        completed = false;
    }
    SetUnhandledExceptionFilter(previous);
    return completed;
}

}  // namespace archost
