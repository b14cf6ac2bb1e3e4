#pragma once
// Undo on failure paths: an action that runs when its scope ends, unless release() was
// called first.
//
//     auto undo = ScopeExit([&] { DeleteFileW(copy.c_str()); });
//     if (!Step()) { return false; }  // the copy is deleted
//     undo.release();                 // kept: every step succeeded

#include <windows.h>

#include <type_traits>
#include <utility>

namespace kickoff {

// Runs the action at most once. Like the owner types of base/Handles.h it keeps the thread's
// last-error code, so an undo never hides why the step before it failed. The action must
// not throw.
template <typename Action>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(Action action) noexcept(std::is_nothrow_move_constructible_v<Action>)
        : action_(std::move(action))
    {
    }
    ScopeExit(ScopeExit&& other) noexcept(std::is_nothrow_move_constructible_v<Action>)
        : action_(std::move(other.action_)), armed_(std::exchange(other.armed_, false))
    {
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ScopeExit& operator=(ScopeExit&&) = delete;
    ~ScopeExit()
    {
        if (armed_) {
            const DWORD saved = GetLastError();
            action_();
            SetLastError(saved);
        }
    }

    // The action will not run.
    void release() noexcept { armed_ = false; }

private:
    Action action_;
    bool armed_ = true;
};

}  // namespace kickoff
