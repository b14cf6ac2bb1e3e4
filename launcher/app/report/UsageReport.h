#pragma once
// The signed usage report: after the tasks, one HTTP GET tells the statistics server that a
// game was started on this seat.
//
// The server and the signing key are settings of the seat, not of a game: the values
// StatHost ("host" or "host:port") and ReportKey under HKEY_LOCAL_MACHINE\SOFTWARE\Kickoff
// (64-bit view). A seat without them sends nothing.

#include <windows.h>
#include <iphlpapi.h>

#include <cstdint>
#include <string>

namespace kickoff {

constexpr const wchar_t* kReportSettingsKey = L"SOFTWARE\\Kickoff";

struct ReportSettings {
    std::string host;  // ANSI
    std::uint16_t port = 0;  // 0: the default HTTP port
    std::string key;   // ASCII letters and digits; never logged, shown or sent
};

// Reads the seat's report settings. False when either is missing or unusable; the reason is
// logged as one line (never the key itself).
[[nodiscard]] bool ReadReportSettings(ReportSettings& settings);

// The café client's nbid value (REG_SZ or REG_EXPAND_SZ, unexpanded, at most 520 bytes with
// its terminator); false when there is none of that form.
[[nodiscard]] bool ReadNbid(std::wstring& text);

// "XX-XX-XX-XX-XX-XX" of the first Ethernet adapter in the list, "00-00-00-00-00-00" when
// there is none.
[[nodiscard]] std::wstring MacTextFromAdapters(const IP_ADAPTER_INFO* first);
// The same for this seat's adapter list.
[[nodiscard]] std::wstring GetMacText();

// The request of one report: the signed text's MD5 as 32 lower-case hexadecimal digits, and
// the request path. Query values are percent-encoded where they hold anything but unreserved
// characters; the sign covers the values as they are.
struct ReportRequest {
    std::string sign;
    std::string path;
};
[[nodiscard]] bool BuildReportRequest(const std::string& gid, const std::string& mac, const std::string& nid,
                                      const std::string& key, ReportRequest& request);

// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ as %XX.
[[nodiscard]] std::string PercentEncode(const std::string& text);

// The whole exchange with the statistics server (the server's name looked up, the connection,
// the request sent and the answer's status line) has this long, whatever the server does;
// each step also gives up after 3 s without progress. Only a name lookup that hangs can hold
// the report half a second longer: the run then goes on without it.
constexpr DWORD kReportDeadlineMs = 6000;
// Of the answer at most this much is read, up to the end of its status line; the rest (a
// body, more headers) is never read.
constexpr std::size_t kReportAnswerBytes = 1024;

// The report of game `gid`. Nothing is retried and the answer is not examined; an exchange
// that fails or does not end by the deadline is logged as "Usage Report Not Answered,
// Error=<code> : <host>" (a Warning: 10060 when the deadline or a step's time-out passed).
void SendUsageReport(std::int32_t gid);

}  // namespace kickoff
