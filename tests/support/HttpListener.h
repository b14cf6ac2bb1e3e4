#pragma once
// A one-port HTTP listener on 127.0.0.1 for tests of the usage report: it records each
// request's head (request line and headers) and answers as a server of the chosen kind does:
// at once, never, slowly, or without end.

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kickoff::test {

class HttpListener {
public:
    enum class Mode {
        Answer,                  // 200 with an empty body, and the connection closed
        Silent,                  // the connection kept open without a word
        StatusLineThenTrickle,   // "HTTP/1.1 200 OK" CR LF, then one byte a second
        TrickledStatusLine,      // the status line itself one byte a second
        EndlessBody,             // a 100 GB body, sent as fast as it is taken
        EndlessHeaders,          // header lines without end, as fast as they are taken
    };

    explicit HttpListener(Mode mode = Mode::Answer);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    // "127.0.0.1:<port>"
    [[nodiscard]] std::wstring hostSetting() const;

    // The heads received so far, in order (text up to the blank line).
    [[nodiscard]] std::vector<std::string> Requests();
    [[nodiscard]] int Connections() const { return connections_; }

private:
    void Serve();
    // Answers one request as the mode says, until the client goes or the listener ends.
    void Answer(SOCKET client);

    Mode mode_;
    SOCKET listener_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex lock_;
    std::vector<std::string> requests_;
    std::vector<SOCKET> held_;
    std::thread thread_;
};

}  // namespace kickoff::test
