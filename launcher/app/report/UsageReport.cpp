#include "app/report/UsageReport.h"

#include "base/Handles.h"
#include "base/Sockets.h"
#include "base/TextEncoding.h"
#include "base/Logger.h"
#include "base/Thread.h"
#include "paths/GamePath.h"

#include <ws2tcpip.h>
#include <bcrypt.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace kickoff {

namespace {

constexpr DWORD kNbidBytes = 520;
constexpr DWORD kAdapterListBytes = 7040;  // ten adapter records
constexpr std::size_t kHostChars = 255;
constexpr std::size_t kKeyChars = 256;
// Each step of the exchange (connecting, sending, each wait for the answer's bytes) gives up
// after this long without progress.
constexpr ULONGLONG kStepTimeoutMs = 3000;
// A name lookup cannot be cut short: the report's thread is waited for this much longer than
// the deadline before the run goes on without it.
constexpr DWORD kLookupGraceMs = 500;
constexpr char kHeaders[] = "Content-Type: application/x-www-form-urlencoded\r\n"
                            "Accept: text/html, */*\r\n"
                            "User-Agent: Mozilla/4.0 (compatible;Indy Library)\r\n";

// A REG_SZ value of at most `maxChars` characters; false when missing, of another type or
// longer.
bool ReadSettingText(HKEY key, const wchar_t* name, std::size_t maxChars, std::wstring& text)
{
    std::vector<wchar_t> buffer(maxChars + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    const LSTATUS status = RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes);
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return false;
    }
    text.assign(buffer.data());
    return true;
}

bool IsKeyCharacter(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// "host" or "host:port" with a port from 1 to 65535.
bool ParseHost(const std::wstring& text, ReportSettings& settings)
{
    const std::size_t colon = text.rfind(L':');
    std::wstring host = text;
    std::uint16_t port = 0;
    if (colon != std::wstring::npos) {
        const std::wstring digits = text.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
            return false;
        }
        const unsigned long value = wcstoul(digits.c_str(), nullptr, 10);
        if (value == 0 || value > 65535) {
            return false;
        }
        port = static_cast<std::uint16_t>(value);
        host = text.substr(0, colon);
    }
    const bool plain = !host.empty() && std::all_of(host.begin(), host.end(), [](wchar_t c) {
        return c > L' ' && c < 0x7F && c != L'/' && c != L'?' && c != L'#' && c != L'@';
    });
    if (!plain) {
        return false;
    }
    settings.host = WideToAnsi(host);
    settings.port = port;
    return true;
}

std::string HexDigits(const unsigned char* bytes, std::size_t count)
{
    std::string text;
    char pair[3] = {};
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// MD5 of the bytes through the system's cryptography provider.
bool Md5Hex(const std::string& text, std::string& hex)
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
        return false;
    }
    BCRYPT_HASH_HANDLE hash = nullptr;
    unsigned char digest[16] = {};
    const bool ok = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)) &&
                    BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(text.data())),
                                                  static_cast<ULONG>(text.size()), 0)) &&
                    BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof(digest), 0));
    if (hash != nullptr) {
        BCryptDestroyHash(hash);
    }
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (ok) {
        hex = HexDigits(digest, sizeof(digest));
    }
    return ok;
}

}  // namespace

bool ReadReportSettings(ReportSettings& settings)
{
    Logger& log = Logger::Instance();
    UniqueKey key;
    std::wstring host;
    std::wstring reportKey;
    const bool present =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, kReportSettingsKey, 0, KEY_READ | KEY_WOW64_64KEY, key.put()) ==
            ERROR_SUCCESS &&
        ReadSettingText(key.get(), L"StatHost", kHostChars, host) &&
        ReadSettingText(key.get(), L"ReportKey", kKeyChars, reportKey) && !host.empty() && !reportKey.empty();
    if (!present) {
        log.Print(Info, L"Usage Report Not Sent : No StatHost And ReportKey Set For This Seat");
        return false;
    }
    if (!ParseHost(host, settings)) {
        log.Print(Warning, L"Usage Report Not Sent : StatHost Invalid: %s", host.c_str());
        return false;
    }
    if (!std::all_of(reportKey.begin(), reportKey.end(), IsKeyCharacter)) {
        log.Print(Warning, L"Usage Report Not Sent : ReportKey Is Not Made Of Letters And Digits");
        return false;
    }
    settings.key = WideToAnsi(reportKey);
    return true;
}

bool ReadNbid(std::wstring& text)
{
    const UniqueKey key = OpenClientKey(kClientKeyPath);
    if (!key) {
        return false;
    }
    wchar_t value[kNbidBytes / sizeof(wchar_t)] = {};
    DWORD type = 0;
    DWORD bytes = kNbidBytes;
    if (RegQueryValueExW(key.get(), L"nbid", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) !=
        ERROR_SUCCESS) {
        return false;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        return false;
    }
    if (bytes == 0) {
        text.clear();
        return true;
    }
    const DWORD chars = bytes / sizeof(wchar_t);
    if (bytes % sizeof(wchar_t) != 0 || value[chars - 1] != L'\0') {
        return false;
    }
    text.assign(value);
    return true;
}

std::wstring MacTextFromAdapters(const IP_ADAPTER_INFO* first)
{
    for (const IP_ADAPTER_INFO* adapter = first; adapter != nullptr; adapter = adapter->Next) {
        if (adapter->Type != MIB_IF_TYPE_ETHERNET) {
            continue;
        }
        const BYTE* a = adapter->Address;
        wchar_t text[18] = {};
        std::swprintf(text, 18, L"%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
        return text;
    }
    return L"00-00-00-00-00-00";
}

std::wstring GetMacText()
{
    // IP_ADAPTER_INFO records need their own alignment: the buffer is made of them.
    std::vector<IP_ADAPTER_INFO> records(kAdapterListBytes / sizeof(IP_ADAPTER_INFO) + 1);
    ULONG size = kAdapterListBytes;
    if (GetAdaptersInfo(records.data(), &size) != ERROR_SUCCESS) {
        return L"00-00-00-00-00-00";
    }
    return MacTextFromAdapters(records.data());
}

std::string PercentEncode(const std::string& text)
{
    std::string encoded;
    char escape[4] = {};
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            std::snprintf(escape, sizeof(escape), "%%%02X", byte);
            encoded += escape;
        }
    }
    return encoded;
}

bool BuildReportRequest(const std::string& gid, const std::string& mac, const std::string& nid,
                        const std::string& key, ReportRequest& request)
{
    const std::string signedText = "gid=" + gid + "&mac=" + mac + "&nid=" + nid + "&private_key=" + key;
    if (!Md5Hex(signedText, request.sign)) {
        return false;
    }
    request.path = "/stat/Kickoff?gid=" + PercentEncode(gid) + "&mac=" + PercentEncode(mac) +
                   "&nid=" + PercentEncode(nid) + "&sign=" + request.sign;
    return true;
}

namespace {

// The request as the server gets it: the request line, the report's own headers, the host.
std::string HttpRequestText(const ReportSettings& settings, const std::string& path)
{
    std::string host = settings.host;
    if (settings.port != 0 && settings.port != 80) {
        host += ":" + std::to_string(settings.port);
    }
    return "GET " + path + " HTTP/1.1\r\n" + kHeaders + "Host: " + host + "\r\nConnection: close\r\n\r\n";
}

// Waits until the socket can be written (or read), at most until the step's limit or the
// exchange's deadline, whichever comes first. False with the socket's code, or WSAETIMEDOUT.
bool WaitForSocket(SOCKET socket, bool write, ULONGLONG stepEnd, ULONGLONG deadline)
{
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG end = std::min(stepEnd, deadline);
    if (now >= end) {
        WSASetLastError(WSAETIMEDOUT);
        return false;
    }
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(socket, &ready);
    fd_set failed;  // a connection that fails shows here
    FD_ZERO(&failed);
    FD_SET(socket, &failed);
    const ULONGLONG left = end - now;
    timeval timeout{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
    const int count = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &timeout);
    if (count == SOCKET_ERROR) {
        return false;
    }
    if (count == 0) {
        WSASetLastError(WSAETIMEDOUT);
        return false;
    }
    if (FD_ISSET(socket, &failed)) {
        int error = 0;
        int length = sizeof(error);
        getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
        WSASetLastError(error != 0 ? error : WSAECONNREFUSED);
        return false;
    }
    return true;
}

bool ConnectTo(const addrinfo& address, ULONGLONG deadline, UniqueSocket& connected)
{
    UniqueSocket socket(::socket(address.ai_family, address.ai_socktype, address.ai_protocol));
    u_long nonBlocking = 1;
    if (!socket || ioctlsocket(socket.get(), FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        return false;
    }
    if (connect(socket.get(), address.ai_addr, static_cast<int>(address.ai_addrlen)) == SOCKET_ERROR &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
        return false;
    }
    if (!WaitForSocket(socket.get(), true, GetTickCount64() + kStepTimeoutMs, deadline)) {
        return false;
    }
    connected = std::move(socket);
    return true;
}

bool SendAll(SOCKET socket, const std::string& request, ULONGLONG deadline)
{
    const ULONGLONG stepEnd = GetTickCount64() + kStepTimeoutMs;
    for (std::size_t sent = 0; sent < request.size();) {
        if (!WaitForSocket(socket, true, stepEnd, deadline)) {
            return false;
        }
        const int count = send(socket, request.data() + sent, static_cast<int>(request.size() - sent), 0);
        if (count == SOCKET_ERROR) {
            if (WSAGetLastError() == WSAEWOULDBLOCK) {
                continue;
            }
            return false;
        }
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

// The answer's first line, at most kReportAnswerBytes of it: the report needs no more, so a
// server that sends an endless body or endless headers is never read on.
bool ReadStatusLine(SOCKET socket, ULONGLONG deadline)
{
    char answer[kReportAnswerBytes];
    std::size_t received = 0;
    while (received < sizeof(answer) && std::memchr(answer, '\n', received) == nullptr) {
        if (!WaitForSocket(socket, false, GetTickCount64() + kStepTimeoutMs, deadline)) {
            return false;
        }
        const int count = recv(socket, answer + received, static_cast<int>(sizeof(answer) - received), 0);
        if (count == SOCKET_ERROR) {
            if (WSAGetLastError() == WSAEWOULDBLOCK) {
                continue;
            }
            return false;
        }
        if (count == 0) {
            break;  // the server closed the connection
        }
        received += static_cast<std::size_t>(count);
    }
    if (received == 0) {
        WSASetLastError(WSAECONNRESET);
        return false;
    }
    return true;
}

// One exchange with the server, ended by the deadline whatever the server does: the name
// looked up, connected, the request sent and the answer's status line read. ERROR_SUCCESS,
// or the Winsock code of the step that failed (WSAETIMEDOUT at the deadline).
DWORD Exchange(const ReportSettings& settings, const std::string& request, ULONGLONG deadline)
{
    const WinsockScope winsock;
    if (!winsock.valid()) {
        return GetLastError();
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(settings.port == 0 ? 80 : settings.port);
    const int status = getaddrinfo(settings.host.c_str(), port.c_str(), &hints, &found);
    if (status != 0) {
        return static_cast<DWORD>(status);
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
    UniqueSocket socket;
    DWORD error = WSAEHOSTUNREACH;
    for (const addrinfo* address = found; address != nullptr && !socket; address = address->ai_next) {
        if (!ConnectTo(*address, deadline, socket)) {
            error = static_cast<DWORD>(WSAGetLastError());
        }
    }
    if (!socket) {
        return error;
    }
    if (!SendAll(socket.get(), request, deadline) || !ReadStatusLine(socket.get(), deadline)) {
        return static_cast<DWORD>(WSAGetLastError());
    }
    // Closed with the rest of the answer unread: nothing more is taken from the server.
    return ERROR_SUCCESS;
}

// What the exchange's thread leaves for the thread that waits for it. Shared: a thread still
// held by a name lookup at the deadline keeps its copy until it ends.
struct ExchangeJob {
    ReportSettings settings;
    std::string request;
    ULONGLONG deadline = 0;
    std::atomic<DWORD> outcome{WSAETIMEDOUT};
};

}  // namespace

void SendUsageReport(std::int32_t gid)
{
    Logger& log = Logger::Instance();
    ReportSettings settings;
    if (!ReadReportSettings(settings)) {
        return;
    }
    std::string nid = "269";
    std::wstring nbid;
    if (ReadNbid(nbid)) {
        nid = WideToAnsi(nbid);
    }
    ReportRequest request;
    if (!BuildReportRequest(std::to_string(gid), WideToAnsi(GetMacText()), nid, settings.key, request)) {
        log.Print(Error, L"Usage Report Sign Fail, Error=%u", GetLastError());
        return;
    }

    auto job = std::make_shared<ExchangeJob>();
    job->request = HttpRequestText(settings, request.path);
    job->settings = std::move(settings);
    job->deadline = GetTickCount64() + kReportDeadlineMs;
    // The exchange runs on a thread of its own only because a name lookup cannot be given a
    // time limit: every other step ends by the deadline on that thread itself. The exchange
    // logs nothing, so a thread left behind at the deadline does not write into a closed log;
    // the process ends it when the run ends.
    UniqueHandle thread = StartThread(
        L"Usage Report", [job] { job->outcome = Exchange(job->settings, job->request, job->deadline); });
    DWORD outcome = GetLastError();
    if (thread) {
        const bool ended = WaitForSingleObject(thread.get(), kReportDeadlineMs + kLookupGraceMs) == WAIT_OBJECT_0;
        outcome = ended ? job->outcome.load() : static_cast<DWORD>(WSAETIMEDOUT);
    }
    if (outcome != ERROR_SUCCESS) {
        log.Print(Warning, L"Usage Report Not Answered, Error=%u : %s", outcome, AnsiToWide(job->settings.host).c_str());
    }
}

}  // namespace kickoff
