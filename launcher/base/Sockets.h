#pragma once
// Owners of Winsock: one thread's use of the library and a socket. Kept apart from
// base/Handles.h so that only their users include <winsock2.h>.

#include <winsock2.h>
#include <windows.h>

#include <utility>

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

// Owns a socket; closing keeps the last-error code (Winsock's code is the thread's last-error
// code).
class UniqueSocket {
public:
    UniqueSocket() noexcept = default;
    explicit UniqueSocket(SOCKET value) noexcept : value_(value) {}
    UniqueSocket(const UniqueSocket&) = delete;
    UniqueSocket& operator=(const UniqueSocket&) = delete;
    UniqueSocket(UniqueSocket&& other) noexcept : value_(std::exchange(other.value_, INVALID_SOCKET)) {}
    UniqueSocket& operator=(UniqueSocket&& other) noexcept
    {
        if (this != &other) {
            reset(std::exchange(other.value_, INVALID_SOCKET));
        }
        return *this;
    }
    ~UniqueSocket() { reset(); }

    [[nodiscard]] SOCKET get() const noexcept { return value_; }
    [[nodiscard]] bool valid() const noexcept { return value_ != INVALID_SOCKET; }
    explicit operator bool() const noexcept { return valid(); }

    void reset(SOCKET value = INVALID_SOCKET) noexcept
    {
        if (valid()) {
            const DWORD saved = GetLastError();
            closesocket(value_);
            SetLastError(saved);
        }
        value_ = value;
    }

private:
    SOCKET value_ = INVALID_SOCKET;
};

}  // namespace kickoff
