#pragma once
// The four handlers the library calls during its test or extract call. They turn the
// library's events into messages to the parent (through the process-wide session) and the
// parent's replies into the library's answer codes.

#include "archost/AceRecords.h"

namespace archost {

// Sends nothing; every event goes on.
int WINAPI OnInfoEvent(AceEvent* event);
// Reports the listed errors to the parent; every other error is answered with cancel.
int WINAPI OnErrorEvent(AceEvent* event);
// Volume, overwrite and password queries, answered as the parent says.
int WINAPI OnRequestEvent(AceEvent* event);
// Start of a file (notices, the extract question), progress and CRC checks.
int WINAPI OnStateEvent(AceEvent* event);

}  // namespace archost
