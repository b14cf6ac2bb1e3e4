#pragma once
// The COM apartment of a thread for one scope: the shell helpers need one on task threads.
// The main thread keeps the run sequence's own CoInitializeEx / CoUninitialize pairing.

#include <windows.h>
#include <objbase.h>

namespace kickoff {

// Enters a single-threaded apartment (COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE) and
// leaves it at the end of the scope, only when entering succeeded (keeping the thread's
// last-error code, as the owners of base/Handles.h do):
//   S_OK    the scope made the thread's apartment; its end tears the apartment down.
//   S_FALSE the thread was in an STA already; COM counted one more use, which the scope's end
//           gives back, so the apartment stays up until the owner that made it ends.
//   failure (RPC_E_CHANGED_MODE: the thread is in the multi-threaded apartment) nothing was
//           counted and nothing is undone; COM calls use the thread's apartment as it is.
class ComApartmentScope {
public:
    ComApartmentScope() noexcept
        : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))
    {
    }
    ~ComApartmentScope()
    {
        if (SUCCEEDED(result_)) {
            const DWORD saved = GetLastError();
            CoUninitialize();
            SetLastError(saved);
        }
    }
    ComApartmentScope(const ComApartmentScope&) = delete;
    ComApartmentScope& operator=(const ComApartmentScope&) = delete;

    // What CoInitializeEx returned.
    [[nodiscard]] HRESULT result() const noexcept { return result_; }
    // True when this scope made the apartment (S_OK) and its end tears it down.
    [[nodiscard]] bool ownsApartment() const noexcept { return result_ == S_OK; }

private:
    HRESULT result_;
};

}  // namespace kickoff
