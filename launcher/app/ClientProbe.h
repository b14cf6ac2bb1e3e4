#pragma once
// Checks that the program runs on a seat of the café client: one of its menu processes runs,
// or one of its services is known to the service manager.

#include <windows.h>
#include <tlhelp32.h>

#include <functional>

namespace kickoff {

// Walks a snapshot of the running processes until the visitor returns false.
// Returns false when no snapshot could be taken.
bool ForEachProcess(const std::function<bool(const PROCESSENTRY32W&)>& visitor);

// True when a menu process or a client service exists. Otherwise shows the
// "abnormal environment" message box, logs the Error line and returns false with last-error
// ERROR_SERVICE_DOES_NOT_EXIST.
[[nodiscard]] bool ProbeClientEnvironment();

}  // namespace kickoff
