#pragma once
// The COM apartment of a thread: the shell helpers need one. COM is started on first use, so
// that a run without a shell start never loads it (base/Libraries.h).
//
// A task thread enters an apartment for one scope (ComApartmentScope). The launch's main
// thread enters its own the first time it needs one (EnterMainThreadApartment: the first shell
// start, a button of the launcher dialog) and keeps it until the run sequence's tear-down
// (LeaveMainThreadApartment), as long as the dialog and any later shell start may need it.

#include <windows.h>
#include <objbase.h>

#include <optional>

namespace kickoff {

// Enters a single-threaded apartment (COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE) and
// leaves it at the end of the scope, only when entering succeeded (keeping the thread's
// last-error code, as the owners of base/Handles.h do):
//   S_OK    the scope made the thread's apartment; its end tears the apartment down.
//   S_FALSE the thread was in an STA already; COM counted one more use, which the scope's end
//           gives back, so the apartment stays up until the owner that made it ends.
//   failure (RPC_E_CHANGED_MODE: the thread is in the multi-threaded apartment) nothing was
//           counted and nothing is undone; COM calls use the thread's apartment as it is. When
//           COM itself cannot be loaded the result is that error as an HRESULT.
class ComApartmentScope {
public:
    ComApartmentScope() noexcept : result_(EnterApartment()) {}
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

    // CoInitializeEx as the scope calls it, after loading COM; not balanced by itself.
    [[nodiscard]] static HRESULT EnterApartment() noexcept;

private:
    HRESULT result_;
};

// The apartment of one call into the shell, which may hand the item to COM objects: on the
// launch's main thread its lasting one (EnterMainThreadApartment), on any other thread a
// ComApartmentScope for the call. Without COM the call goes ahead all the same: the shell may
// start a program without it, and says so when it cannot.
class ShellCallApartment {
public:
    ShellCallApartment() noexcept;
    ShellCallApartment(const ShellCallApartment&) = delete;
    ShellCallApartment& operator=(const ShellCallApartment&) = delete;

private:
    std::optional<ComApartmentScope> scope_;
};

// On the launch's main thread: enters its apartment unless it did already, and keeps it. True
// when the thread is in an apartment afterwards (its own, or one it was in before); false,
// the last-error code saying why, when COM cannot be loaded.
[[nodiscard]] bool EnterMainThreadApartment() noexcept;
// Leaves what EnterMainThreadApartment entered, if it entered anything; at the end of the run,
// on the main thread.
void LeaveMainThreadApartment() noexcept;

}  // namespace kickoff
