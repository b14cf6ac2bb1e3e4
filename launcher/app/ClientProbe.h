#pragma once
// Checks that the program runs on a seat of the café client: one of its menu processes runs,
// or one of its services is known to the service manager.

namespace kickoff {

// True when a menu process or a client service exists. Otherwise shows the
// "abnormal environment" message box, logs the Error line and returns false with last-error
// ERROR_SERVICE_DOES_NOT_EXIST.
[[nodiscard]] bool ProbeClientEnvironment();

}  // namespace kickoff
