#pragma once
// Owners of WinINet handles (sessions, connections, requests, URL handles). Kept apart from
// base/Handles.h so that only their users include <wininet.h>.

#include "base/Handles.h"

#include <windows.h>
#include <wininet.h>

namespace kickoff {

namespace detail {
inline void CloseInternet(HINTERNET h) noexcept { ::InternetCloseHandle(h); }
}  // namespace detail

// Any handle of InternetOpenW, InternetConnectW, HttpOpenRequestW or InternetOpenUrlW;
// closing keeps the last-error code. Close a request before its connection and a connection
// before its session: declare them in that order (session first) so scope ends close them
// the other way round.
using UniqueInternet = UniqueAny<HINTERNET, detail::CloseInternet, 0>;

}  // namespace kickoff
