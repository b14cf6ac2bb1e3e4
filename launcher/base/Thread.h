#pragma once
// Threads of the run sequence with an exception barrier built in, and which one is the main
// thread.

#include "base/Handles.h"

#include <cstdint>
#include <functional>

namespace kickoff {

// Starts a thread that runs `body`. The thread owns the body, and with it whatever the body
// captured, until the body has run; an exception leaving the body is caught on the thread
// and logged as one Error line "<what> Failed With An Exception".
//
// Returns the thread's handle for waiting on it. When no thread can be started the body is
// destroyed here without running, the handle is empty and the last-error code says why;
// nothing is logged (the caller decides whether to go on without the thread).
[[nodiscard]] UniqueHandle StartThread(const wchar_t* what, std::function<void()> body) noexcept;

// The thread that runs the launch sequence. It enters its COM apartment when it first needs
// one and keeps it to the end of the run (base/ComScope.h), so a helper that needs one enters
// a scoped one only on other threads. Set once by the entry, before any other thread starts;
// 0 (the default) names no thread.
void SetMainThread(std::uint32_t threadId) noexcept;
[[nodiscard]] bool OnMainThread() noexcept;

}  // namespace kickoff
