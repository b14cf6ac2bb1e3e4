/*
 * Serves one connection at a time on a loopback port, from a background thread started by the
 * constructor. Serve accepts a client, collects its request head and then either keeps the socket
 * open or passes it to Answer, which plays the chosen mode. The waits are cut into short steps so
 * that the stop flag set by the destructor is soon noticed. The recorded heads are shared with the
 * test's thread under a lock, and the two counters of state, stop flag and connection count, are
 * atomic.
 */
#include "HttpListener.h"

#include "base/ScopeExit.h"

#include <ws2tcpip.h>

#include <chrono>
#include <stdexcept>

namespace kickoff::test {

namespace {

// Waits up to `ms` for the socket to become readable.
bool Readable(SOCKET socket, int ms)
{
    // Winsock ignores the first argument of select. The time is split into seconds and
    // microseconds: 50 ms becomes 0 and 50000. A connection closed by the peer also counts as
    // readable, and recv then returns 0.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    timeval timeout{ms / 1000, (ms % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &timeout) == 1;
}

}  // namespace

HttpListener::HttpListener(Mode mode) : mode_(mode)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        throw std::runtime_error("WSAStartup failed");
    }
    // The destructor does not run for a constructor that throws: until the thread serves,
    // what was set up is undone here.
    auto cleanup = ScopeExit([] { WSACleanup(); });
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Declared after the WSACleanup guard and so run before it on a throw: the socket is closed
    // while Winsock is still up.
    auto closeListener = ScopeExit([this] {
        if (listener_ != INVALID_SOCKET) {
            closesocket(listener_);
        }
    });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    if (listener_ == INVALID_SOCKET || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener_, 4) != 0) {
        throw std::runtime_error("listener could not be set up");
    }
    int length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started once the socket and port are set, as Serve uses the listener at once. The guards are
    // released only afterwards, so a failing thread start is still cleaned up.
    thread_ = std::thread([this] { Serve(); });
    closeListener.release();
    cleanup.release();
}

HttpListener::~HttpListener()
{
    // The thread must have ended before the sockets are closed, since it may be using them; after
    // the join held_ can be read without a lock.
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    for (SOCKET socket : held_) {
        closesocket(socket);
    }
    closesocket(listener_);
    WSACleanup();
}

std::wstring HttpListener::hostSetting() const
{
    return L"127.0.0.1:" + std::to_wstring(port_);
}

std::vector<std::string> HttpListener::Requests()
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

void HttpListener::Serve()
{
    while (!stop_) {
        if (!Readable(listener_, 50)) {
            continue;
        }
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) {
            continue;
        }
        // Counted on accept, before the head is read, so Connections() can run ahead of the number
        // of Requests().
        ++connections_;
        std::string head;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char buffer[4096];
        // The whole text is searched each time because the blank line may be split over two recv
        // calls. A client that closes, or sends no full head within ten seconds, still has what
        // arrived recorded.
        while (!stop_ && head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            if (!Readable(client, 50)) {
                continue;
            }
            const int received = recv(client, buffer, sizeof(buffer), 0);
            if (received <= 0) {
                break;
            }
            head.append(buffer, static_cast<std::size_t>(received));
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Without a blank line find returns npos and substr keeps the whole text; with one,
            // body bytes received behind it are dropped.
            requests_.push_back(head.substr(0, head.find("\r\n\r\n")));
        }
        if (mode_ == Mode::Silent) {
            held_.push_back(client);  // never answered, closed only when the listener ends
        } else {
            Answer(client);
            closesocket(client);
        }
    }
}

void HttpListener::Answer(SOCKET client)
{
    // A client that stops reading cannot hold the listener past its end.
    const DWORD sendTimeoutMs = 1000;
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendTimeoutMs), sizeof(sendTimeoutMs));
    // True only when all bytes were taken; a time-out or a closed connection gives false, which
    // ends the endless modes.
    const auto sendAll = [client](const std::string& bytes) {
        return send(client, bytes.data(), static_cast<int>(bytes.size()), 0) == static_cast<int>(bytes.size());
    };
    // One byte a second while the client stays and the listener runs.
    const auto trickle = [&](const std::string& bytes) {
        // The index wraps, so the text repeats: the 11 bytes of "X-Slow: 1" with CR LF make a new
        // header line about every 11 seconds. The second between bytes is 20 waits of 50 ms, to
        // notice the stop flag early.
        for (std::size_t i = 0; !stop_; i = (i + 1) % bytes.size()) {
            if (!sendAll(bytes.substr(i, 1))) {
                return;
            }
            for (int tick = 0; tick < 20 && !stop_; ++tick) {
                Sleep(50);
            }
        }
    };
    const std::string statusLine = "HTTP/1.1 200 OK\r\n";
    switch (mode_) {
    case Mode::Answer: sendAll(statusLine + "Content-Length: 0\r\nConnection: close\r\n\r\n"); return;
    case Mode::StatusLineThenTrickle:
        if (sendAll(statusLine)) {
            trickle("X-Slow: 1\r\n");
        }
        return;
    case Mode::TrickledStatusLine: trickle(statusLine); return;
    case Mode::EndlessBody:
        if (sendAll(statusLine + "Content-Length: 100000000000\r\n\r\n")) {
            const std::string chunk(64 * 1024, 'x');
            while (!stop_ && sendAll(chunk)) {
            }
        }
        return;
    case Mode::EndlessHeaders:
        if (sendAll(statusLine)) {
            const std::string header = "X-Filler: " + std::string(1000, 'y') + "\r\n";
            while (!stop_ && sendAll(header)) {
            }
        }
        return;
    // Serve keeps silent connections itself and does not call Answer for them.
    case Mode::Silent: return;
    }
}

}  // namespace kickoff::test
