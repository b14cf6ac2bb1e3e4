#include "base/ComScope.h"

#include "base/Libraries.h"
#include "base/Thread.h"

namespace kickoff {

namespace {

// The main thread's apartment: entered by the first EnterMainThreadApartment, left by
// LeaveMainThreadApartment. Only the main thread touches it.
std::optional<ComApartmentScope> g_mainThreadApartment;

}  // namespace

HRESULT ComApartmentScope::EnterApartment() noexcept
{
    if (!LoadSystemLibraries({L"ole32.dll"})) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

ShellCallApartment::ShellCallApartment() noexcept
{
    if (OnMainThread()) {
        (void)EnterMainThreadApartment();
    } else {
        scope_.emplace();
    }
}

bool EnterMainThreadApartment() noexcept
{
    if (!g_mainThreadApartment) {
        g_mainThreadApartment.emplace();
    }
    const HRESULT result = g_mainThreadApartment->result();
    // The multi-threaded apartment serves the shell as well.
    if (SUCCEEDED(result) || result == RPC_E_CHANGED_MODE) {
        return true;
    }
    // Not loaded: the next use tries again.
    g_mainThreadApartment.reset();
    SetLastError(HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : static_cast<DWORD>(result));
    return false;
}

void LeaveMainThreadApartment() noexcept
{
    g_mainThreadApartment.reset();
}

}  // namespace kickoff
