#pragma once
// Owners of Winsock: one thread's use of the library and a socket. Kept apart from
// base/Handles.h so that only their users include <winsock2.h>.

#include "base/Handles.h"

#include <winsock2.h>
#include <windows.h>

namespace kickoff {

// Winsock 2.2 for the scope's life (WSAStartup, then WSACleanup). When it cannot start,
// valid() is false and the last-error code says why.
class WinsockScope {
public:
    WinsockScope() noexcept
    {
        WSADATA data;
        const int status = WSAStartup(MAKEWORD(2, 2), &data);
        started_ = status == 0;
        if (!started_) {
            SetLastError(static_cast<DWORD>(status));
        }
    }
    ~WinsockScope()
    {
        if (started_) {
            const DWORD saved = GetLastError();
            WSACleanup();
            SetLastError(saved);
        }
    }
    WinsockScope(const WinsockScope&) = delete;
    WinsockScope& operator=(const WinsockScope&) = delete;

    [[nodiscard]] bool valid() const noexcept { return started_; }

private:
    bool started_ = false;
};

namespace detail {
inline void CloseSocket(SOCKET s) noexcept { ::closesocket(s); }
}  // namespace detail

// Owns a socket; closing keeps the last-error code (Winsock's code is the thread's last-error
// code).
using UniqueSocket = UniqueAny<SOCKET, detail::CloseSocket, -1>;

}  // namespace kickoff
