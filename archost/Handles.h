#pragma once
// Owner types for the handles the archive host holds: the parent's mapping and its view, the
// library module and the process that started the host. They are the launcher's header-only
// owners (closing keeps the thread's last-error code); the host links nothing of the launcher.

#include "base/Handles.h"

namespace archost {

using kickoff::UniqueFile;    // process snapshots (INVALID_HANDLE_VALUE when absent)
using kickoff::UniqueHandle;  // mappings, processes (null when absent)
using kickoff::UniqueModule;
using kickoff::UniqueView;

}  // namespace archost
