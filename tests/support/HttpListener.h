#pragma once
// A one-port HTTP listener on 127.0.0.1 for tests of the usage report: it records each
// request's head (request line and headers) and either answers 200 or keeps the connection
// open without a word, as a silent server does.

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
    enum class Mode { Answer, Silent };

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
