#include "app/report/UsageReport.h"

#include "base/Handles.h"
#include "base/InternetHandles.h"
#include "base/TextEncoding.h"
#include "base/Logger.h"
#include "paths/GamePath.h"

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kickoff {

namespace {

constexpr DWORD kNbidBytes = 520;
constexpr DWORD kAdapterListBytes = 7040;  // ten adapter records
constexpr std::size_t kHostChars = 255;
constexpr std::size_t kKeyChars = 256;
constexpr DWORD kTimeoutMs = 3000;
constexpr char kAgent[] = "Mozilla/4.0 (compatible; Indy Library)";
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

void SendUsageReport(std::int32_t gid)
{
    ReportSettings settings;
    if (!ReadReportSettings(settings)) {
        return;
    }
    const UniqueInternet session(InternetOpenA(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!session) {
        return;
    }
    std::string nid = "269";
    std::wstring nbid;
    if (ReadNbid(nbid)) {
        nid = WideToAnsi(nbid);
    }
    ReportRequest request;
    if (!BuildReportRequest(std::to_string(gid), WideToAnsi(GetMacText()), nid, settings.key, request)) {
        Logger::Instance().Print(Error, L"Usage Report Sign Fail, Error=%u", GetLastError());
        return;
    }

    // The outcome of these steps is not examined: a later call simply fails on the missing
    // handle, and each phase gives up after its time-out.
    const UniqueInternet connection(InternetConnectA(session.get(), settings.host.c_str(), settings.port, nullptr,
                                                     nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    const UniqueInternet http(HttpOpenRequestA(connection.get(), "GET", request.path.c_str(), "HTTP/1.1", "",
                                               nullptr, INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTH, 0));
    for (const DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_CONTROL_SEND_TIMEOUT, INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT,
          INTERNET_OPTION_DATA_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, INTERNET_OPTION_LISTEN_TIMEOUT}) {
        DWORD timeout = kTimeoutMs;
        InternetSetOptionA(http.get(), option, &timeout, sizeof(timeout));
    }
    HttpSendRequestA(http.get(), kHeaders, static_cast<DWORD>(sizeof(kHeaders) - 1), nullptr, 0);
    // The owners close the request, the connection and the session, in that order.
}

}  // namespace kickoff
