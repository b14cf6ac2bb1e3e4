#include "archost/StateWait.h"

#include "archost/ParentWatch.h"

namespace archost {

namespace {

// A reply from a parent that sits at its poll comes within microseconds, so a wait first only
// gives up its time slice between looks. Past this it sleeps a millisecond at a time: a query
// left waiting for the user must not burn a core while a game loads beside it. (Where the
// system timer runs at its default rate a sleep lasts up to one tick; the reply is then seen
// within that tick, which no wait of the protocol is short enough to notice.)
constexpr LONGLONG kSpinMicroseconds = 2000;
// Each look at the parent process is a system call (a server round trip under Wine): the
// sleeping phase asks this often.
constexpr DWORD kParentCheckMs = 50;

LONGLONG Counter() noexcept
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

LONGLONG SpinTicks() noexcept
{
    static const LONGLONG ticks = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return frequency.QuadPart * kSpinMicroseconds / 1'000'000;
    }();
    return ticks;
}

}  // namespace

WaitResult WaitForState(const HostBlock& block, std::int32_t code, DWORD limitMs, bool untilEqual,
                        const ParentWatch* parent) noexcept
{
    const DWORD start = GetTickCount();
    const LONGLONG spinEnd = Counter() + SpinTicks();
    bool spinning = true;
    DWORD lastParentLook = start;
    for (;;) {
        const DWORD now = GetTickCount();
        if (limitMs != 0 && now - start >= limitMs) {
            return WaitResult::TimedOut;
        }
        if ((LoadState(block) == code) == untilEqual) {
            return WaitResult::Seen;
        }
        if (spinning) {
            spinning = Counter() < spinEnd;
            Sleep(0);
            continue;
        }
        if (parent != nullptr && now - lastParentLook >= kParentCheckMs) {
            lastParentLook = now;
            if (parent->Gone()) {
                return WaitResult::ParentGone;
            }
        }
        Sleep(1);
    }
}

}  // namespace archost
