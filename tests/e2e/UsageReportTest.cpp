// The usage report sent by the real Kickoff64.exe to a listener on this machine.
#include "HttpListener.h"
#include "SeatReportSettings.h"
#include "SeatTest.h"
#include "CaseNames.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <regex>

using namespace kickoff::test;

namespace {

// Letters and digits only, so URL encoding would leave it unchanged and a plain search finds it in
// a request or log line.
const std::wstring kKey = L"K7Q2M9X4B8N1V6C3Z5L0P2R7T9";

// MD5 through the older CryptoAPI, apart from the program's own way of signing.
std::string Md5(const std::string& text)
{
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    BYTE digest[16] = {};
    DWORD size = sizeof(digest);
    // CRYPT_VERIFYCONTEXT asks for no stored key container, which hashing does not need.
    EXPECT_TRUE(CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    EXPECT_TRUE(CryptCreateHash(provider, CALG_MD5, 0, 0, &hash));
    EXPECT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0));
    // size goes in as the room in digest and comes back as the bytes written.
    EXPECT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0));
    // The hash belongs to the provider, so it is destroyed before the provider is released.
    CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
    std::string hex;
    // Two hex digits and the terminating null.
    char pair[3];
    for (BYTE b : digest) {
        std::snprintf(pair, sizeof(pair), "%02x", b);
        hex += pair;
    }
    return hex;
}

// The listener and the seat's settings exist before the test body runs. A test first points the
// settings at the listener, then writes the configuration, then runs the game and looks at what
// arrived.
class UsageReportTest : public SeatTest {
protected:
    // The given lines land directly below [main], so they must be key lines of that section.
    void WriteGame(const std::wstring& main)
    {
        game.WriteConfig(L"[main]\r\nwrite_log=1\r\n" + main);
    }

    // The request line of the one request received, after checking its headers and sign.
    std::string CheckOneRequest(const std::string& nidInQuery, const std::string& nidSigned, const std::string& gid)
    {
        const std::vector<std::string> requests = listener.Requests();
        EXPECT_EQ(requests.size(), 1u);
        // A fatal gtest assertion cannot be used in a function that returns a value, so the check
        // is repeated here to protect requests[0].
        if (requests.size() != 1) {
            return {};
        }
        const std::string& head = requests[0];
        const std::string line = head.substr(0, head.find("\r\n"));
        // The expected values go into the pattern unescaped, so they must not contain regex
        // characters; % and - are harmless here. Group 1 catches the MAC address and group 2 the
        // sign.
        const std::regex shape("GET /stat/Kickoff\\?gid=" + gid + "&mac=([0-9A-F]{2}(?:-[0-9A-F]{2}){5})&nid=" +
                               nidInQuery + "&sign=([0-9a-f]{32}) HTTP/1\\.1");
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, shape)) << line;
        // The whole match and two groups make three; after a failed match there is no MAC address
        // to sign.
        if (match.size() != 3) {
            return line;
        }
        // The sign covers the same parameters in the same order, but with nid unencoded and the
        // key added at the end. For nid "a b&c" the query has a%20b%26c while the text hashed here
        // has "a b&c".
        const std::string signedText =
            "gid=" + gid + "&mac=" + match[1].str() + "&nid=" + nidSigned + "&private_key=" + Narrow(kKey);
        EXPECT_EQ(match[2].str(), Md5(signedText)) << signedText;
        EXPECT_NE(head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << head;
        EXPECT_NE(head.find("\r\nAccept: text/html, */*\r\n"), std::string::npos) << head;
        EXPECT_NE(head.find("\r\nUser-Agent: Mozilla/4.0 (compatible;Indy Library)"), std::string::npos) << head;
        EXPECT_EQ(head.find(Narrow(kKey)), std::string::npos) << "the key is never sent";
        return line;
    }

    HttpListener listener;
    SeatReportSettings settings;
};

// One run checks the request and also that the key stays out of the log.
TEST_F(UsageReportTest, SendsOneSignedRequestWithTheHeaders)
{
    settings.Set(listener.hostSetting(), kKey);
    WriteGame(L"gid=1204\r\nClickReport=1\r\n");
    Run();
    CheckOneRequest("269", "269", "1204");  // no nbid value: 269
    const std::vector<std::wstring> lines = game.ReadLog().lines;
    for (const std::wstring& line : lines) {
        EXPECT_EQ(line.find(kKey), std::wstring::npos) << "the key is never logged";
    }
}

// The two expected forms differ only where the value needs URL encoding.
struct NbidCase {
    const char* name;
    const wchar_t* text;  // null: REG_DWORD
    std::string inQuery;
    std::string signedValue;
};
KICKOFF_CASE_NAME(NbidCase, name)

class UsageReportNbidTest : public UsageReportTest, public testing::WithParamInterface<NbidCase> {};

TEST_P(UsageReportNbidTest, NidComesFromTheClientsValue)
{
    const NbidCase& c = GetParam();
    // The DWORD 77 must not show up in the request: a value that is not text counts as missing,
    // giving 269. An empty text is different, as it is sent as an empty nid.
    if (c.text != nullptr) {
        client.SetStringValue(L"nbid", c.text);
    } else {
        client.SetDwordValue(L"nbid", 77);
    }
    settings.Set(listener.hostSetting(), kKey);
    WriteGame(L"gid=7\r\nClickReport=2\r\n");
    Run();
    CheckOneRequest(c.inQuery, c.signedValue, "7");
}

INSTANTIATE_TEST_SUITE_P(Cases, UsageReportNbidTest,
                         testing::Values(NbidCase{"Text", L"cafe-12", "cafe-12", "cafe-12"},
                                         NbidCase{"Empty", L"", "", ""},
                                         NbidCase{"DwordIsIgnored", nullptr, "269", "269"},
                                         // Encoded in the query, signed as it is.
                                         NbidCase{"BlankAndAmpersand", L"a b&c", "a%20b%26c", "a b&c"}));

// configured says whether the seat has a host and key; without them the launcher logs why nothing
// was sent.
struct SilentCase {
    const char* name;
    std::wstring main;
    bool configured;
};
KICKOFF_CASE_NAME(SilentCase, name)

class NoReportTest : public UsageReportTest, public testing::WithParamInterface<SilentCase> {};

TEST_P(NoReportTest, NothingIsSent)
{
    if (GetParam().configured) {
        settings.Set(listener.hostSetting(), kKey);
    }
    WriteGame(GetParam().main);
    Run();
    // Counts connections rather than requests, so one that was opened without sending anything
    // fails too.
    EXPECT_EQ(listener.Connections(), 0);
    const std::vector<std::wstring> lines = game.ReadLog().lines;
    const bool saysSo =
        std::find(lines.begin(), lines.end(),
                  L"[Info] Usage Report Not Sent : No StatHost And ReportKey Set For This Seat") != lines.end();
    // A report turned off by gid=0 or ClickReport=0 leaves no such line; only the missing settings
    // do.
    EXPECT_EQ(saysSo, !GetParam().configured);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoReportTest,
                         testing::Values(SilentCase{"GidZero", L"gid=0\r\nClickReport=1\r\n", true},
                                         SilentCase{"ClickReportZero", L"gid=5\r\nClickReport=0\r\n", true},
                                         SilentCase{"NoSettingsOnTheSeat", L"gid=5\r\nClickReport=1\r\n", false}));

// A server that never answers, answers slowly or without end cannot hold the launcher: the
// exchange has one deadline, and of the answer only the status line is read.
struct ServerCase {
    const char* name;
    HttpListener::Mode mode;
    bool answered;  // the status line arrives: no Warning line
};
KICKOFF_CASE_NAME(ServerCase, name)

class UsageReportServerTest : public testing::TestWithParam<ServerCase> {};

// Builds its own seat because the listener needs its mode from the parameter. With no tasks in the
// configuration, the report is the only thing that can hold the run.
TEST_P(UsageReportServerTest, TheRunEndsByTheDeadline)
{
    CafeClient client;
    client.StartMenuProcess(L"seatmenu64.exe");
    HttpListener server(GetParam().mode);
    SeatReportSettings settings;
    settings.Set(server.hostSetting(), kKey);
    GameFolder game;
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\ngid=9\r\nClickReport=1\r\n");
    RunOptions options;
    // Lies above the 30 s limit checked below, so a slow run can still end and be measured.
    options.timeout = std::chrono::milliseconds(45000);
    const RunResult run = RunProgram(game.exePath(), options);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    // An unanswered report is not tried again over a second connection.
    EXPECT_EQ(server.Connections(), 1);
    // Each step gives up after 3 s, the whole exchange after 6 s; without time-outs WinINet
    // waited minutes, and with per-step time-outs alone a slow server held the run for ever.
    EXPECT_LT(run.elapsed.count(), 30000);
    std::vector<std::wstring> expected{L"[Info] Kickoff Begin", L"[Info] LoadTask gid=9, Count=0"};
    if (!GetParam().answered) {
        // 10060 is WSAETIMEDOUT, the Winsock time-out error.
        expected.push_back(L"[Warning] Usage Report Not Answered, Error=10060 : 127.0.0.1");
    }
    expected.push_back(L"[Info] Kickoff End");
    EXPECT_EQ(game.ReadLog().lines, expected);
    // The run's last timing line says where that time went.
    const RunTimings timings = RunTimingsOf(game.ReadLog());
    if (!GetParam().answered) {
        // Slightly under the 3 s step limit, which leaves room for timer rounding.
        EXPECT_GE(timings.reportWait, 2900);
    }
    EXPECT_GE(timings.reportWait, 0);
    EXPECT_GE(timings.run, timings.reportWait);
}

// The status line sent a byte a second never trips the 3 s step limit, so only the 6 s deadline
// ends it. Endless headers or body still count as answered, because the status line came first.
INSTANTIATE_TEST_SUITE_P(
    Servers, UsageReportServerTest,
    testing::Values(ServerCase{"Silent", HttpListener::Mode::Silent, false},
                    ServerCase{"StatusLineThenOneByteASecond", HttpListener::Mode::StatusLineThenTrickle, true},
                    ServerCase{"StatusLineOneByteASecond", HttpListener::Mode::TrickledStatusLine, false},
                    ServerCase{"EndlessBody", HttpListener::Mode::EndlessBody, true},
                    ServerCase{"EndlessHeaders", HttpListener::Mode::EndlessHeaders, true}));

}  // namespace
