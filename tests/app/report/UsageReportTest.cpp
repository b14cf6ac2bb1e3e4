/*
 * Checks the parts of a usage report in isolation: encoding query text, signing and assembling the
 * request path, choosing the hardware address, and reading the nbid value and the seat's host and
 * key. The request tests pass plain strings and the address test links adapter records by hand, so
 * neither reads the machine. The nbid and settings tests store values through a fixture member
 * first and then call the reader, which finds them without being handed that member. Rejected
 * settings must also leave exactly one log line, and usable ones none.
 */
#include "app/report/UsageReport.h"

#include "CafeClient.h"
#include "CaseNames.h"
#include "LoggedTest.h"
#include "SeatReportSettings.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kickoff;
using namespace kickoff::test;

namespace {

struct EncodeCase {
    std::string text;
    std::string expected;
};
KICKOFF_CASE_NAME(EncodeCase, text)

class PercentEncodeTest : public testing::TestWithParam<EncodeCase> {};

// Encoding works byte by byte with uppercase hex digits: a blank becomes %20 rather than a plus
// sign, and the single byte C4 becomes %C4. The percent sign is itself encoded, so 100% gives
// 100%25.
TEST_P(PercentEncodeTest, KeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ(PercentEncode(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PercentEncodeTest,
                         testing::Values(EncodeCase{"269", "269"}, EncodeCase{"00-1A-2B", "00-1A-2B"},
                                         EncodeCase{"a b&c", "a%20b%26c"}, EncodeCase{"x=1?y#z", "x%3D1%3Fy%23z"},
                                         EncodeCase{"~._-", "~._-"}, EncodeCase{"100%", "100%25"},
                                         EncodeCase{"\xC4\r\n", "%C4%0D%0A"}, EncodeCase{"", ""}));

// Signs are computed by another tool over the exact signed text and written out here.
TEST(BuildReportRequest, SignsTheValuesAsTheyAreAndEncodesTheQuery)
{
    // The same object goes through all three calls, so each call has to replace the earlier sign
    // and path rather than append to them.
    ReportRequest request;
    ASSERT_TRUE(BuildReportRequest("1204", "00-1A-2B-3C-4D-5E", "269", "K7Q2M9X4B8N1V6C3Z5L0P2R7T9", request));
    EXPECT_EQ(request.sign, "918aa23ab88213d263905f10447fff6a");
    EXPECT_EQ(request.path, "/stat/Kickoff?gid=1204&mac=00-1A-2B-3C-4D-5E&nid=269&sign=918aa23ab88213d263905f10447fff6a");

    // The nid shows the two forms side by side: the signature covers a b&c as given, while the
    // path carries a%20b%26c.
    ASSERT_TRUE(BuildReportRequest("7", "00-00-00-00-00-00", "a b&c", "K7Q2M9X4B8N1V6C3Z5L0P2R7T9", request));
    EXPECT_EQ(request.sign, "dc8c49ae0698e295657c497b15983e68");
    EXPECT_EQ(request.path, "/stat/Kickoff?gid=7&mac=00-00-00-00-00-00&nid=a%20b%26c&sign=dc8c49ae0698e295657c497b15983e68");

    // An empty nid keeps its place in the query as nid= with nothing after it.
    ASSERT_TRUE(BuildReportRequest("1", "00-00-00-00-00-00", "", "x", request));
    EXPECT_EQ(request.path, "/stat/Kickoff?gid=1&mac=00-00-00-00-00-00&nid=&sign=8085536784ced887cf10bf71c8304412");
}

// Value initialisation leaves Next null, so a fresh record is a list of one. The address must fit
// the record's fixed array, as the copy runs without a check.
IP_ADAPTER_INFO Adapter(UINT type, std::initializer_list<BYTE> address)
{
    IP_ADAPTER_INFO adapter{};
    adapter.Type = type;
    adapter.AddressLength = static_cast<UINT>(address.size());
    std::copy(address.begin(), address.end(), adapter.Address);
    return adapter;
}

TEST(MacText, FirstEthernetAdapterOrZeros)
{
    // The wireless adapter comes first and has a non-zero address, so picking by position or by
    // first usable address would give a different text.
    IP_ADAPTER_INFO wireless = Adapter(IF_TYPE_IEEE80211, {1, 2, 3, 4, 5, 6});
    IP_ADAPTER_INFO loopback = Adapter(MIB_IF_TYPE_LOOPBACK, {0, 0, 0, 0, 0, 0});
    IP_ADAPTER_INFO wired = Adapter(MIB_IF_TYPE_ETHERNET, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
    IP_ADAPTER_INFO second = Adapter(MIB_IF_TYPE_ETHERNET, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
    wireless.Next = &loopback;
    EXPECT_EQ(MacTextFromAdapters(&wireless), L"00-00-00-00-00-00");
    loopback.Next = &wired;
    // Two Ethernet adapters are now in the list; the nearer one wins, and starting at the second
    // gives its own address.
    wired.Next = &second;
    EXPECT_EQ(MacTextFromAdapters(&wireless), L"00-1A-2B-3C-4D-5E");
    EXPECT_EQ(MacTextFromAdapters(&second), L"AA-BB-CC-DD-EE-FF");
    EXPECT_EQ(MacTextFromAdapters(nullptr), L"00-00-00-00-00-00");
}

class NbidTest : public testing::Test {
protected:
    CafeClient client;
};

TEST_F(NbidTest, OnlyStringValuesCount)
{
    std::wstring text = L"unchanged";
    EXPECT_FALSE(ReadNbid(text));  // no client key at all
    client.SetStringValue(L"other", L"x");
    EXPECT_FALSE(ReadNbid(text));  // key without the value
    client.SetStringValue(L"nbid", L"a b&c");
    ASSERT_TRUE(ReadNbid(text));
    EXPECT_EQ(text, L"a b&c");
    // An empty string is a value like any other: the read succeeds and clears the text, unlike a
    // missing value.
    client.SetStringValue(L"nbid", L"");
    ASSERT_TRUE(ReadNbid(text));
    EXPECT_EQ(text, L"");
    // The number takes over the same name, so the read must fail on the value's type and not on
    // its absence.
    client.SetDwordValue(L"nbid", 42);
    EXPECT_FALSE(ReadNbid(text));
    // 300 characters of two bytes each are 600 bytes, and the read fails instead of returning a
    // shortened text.
    client.SetStringValue(L"nbid", std::wstring(300, L'n'));  // past the 520-byte buffer
    EXPECT_FALSE(ReadNbid(text));
}

struct SettingsCase {
    const char* name;
    const wchar_t* host;  // null: not set
    const wchar_t* key;
    bool usable;
    // Host and port are compared only in usable cases, logLine only in the others.
    const char* expectedHost;
    int expectedPort;
    std::wstring logLine;
};
KICKOFF_CASE_NAME(SettingsCase, name)

class ReportSettingsTest : public LoggedTest, public testing::WithParamInterface<SettingsCase> {
protected:
    SeatReportSettings seat;
};

TEST_P(ReportSettingsTest, ReadsHostAndKeyOfTheSeat)
{
    const SettingsCase& c = GetParam();
    if (c.host != nullptr) {
        seat.SetString(L"StatHost", c.host);
    }
    if (c.key != nullptr) {
        seat.SetString(L"ReportKey", c.key);
    }
    ReportSettings settings;
    EXPECT_EQ(ReadReportSettings(settings), c.usable);
    if (c.usable) {
        EXPECT_EQ(settings.host, c.expectedHost);
        EXPECT_EQ(settings.port, c.expectedPort);
        EXPECT_EQ(settings.key, "K7Q2M9X4B8N1V6C3Z5L0P2R7T9");
        EXPECT_TRUE(LogLines().empty());
    } else {
        const std::vector<std::wstring> lines = LogLines();
        EXPECT_EQ(lines, std::vector<std::wstring>{c.logLine});
        // The first four characters of the key are enough to search for, and the key with a blank
        // in it starts with them too.
        for (const std::wstring& line : lines) {
            EXPECT_EQ(line.find(L"K7Q2"), std::wstring::npos) << "the key is never logged";
        }
    }
}

// Shared by every case where host or key is absent or the key is empty: one missing half reads the
// same as nothing set, and is logged as information rather than a warning.
const std::wstring kNotSet = L"[Info] Usage Report Not Sent : No StatHost And ReportKey Set For This Seat";

// Port 0 in the result means that the host named none, so an explicit h:0 is refused. 65536 is one
// past the largest port, 65535.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportSettingsTest,
    testing::Values(
        SettingsCase{"HostAndKey", L"stat.example.invalid", L"K7Q2M9X4B8N1V6C3Z5L0P2R7T9", true,
                     "stat.example.invalid", 0, L""},
        SettingsCase{"HostWithPort", L"127.0.0.1:8080", L"K7Q2M9X4B8N1V6C3Z5L0P2R7T9", true, "127.0.0.1", 8080, L""},
        SettingsCase{"NothingSet", nullptr, nullptr, false, "", 0, kNotSet},
        SettingsCase{"NoKey", L"stat.example.invalid", nullptr, false, "", 0, kNotSet},
        SettingsCase{"NoHost", nullptr, L"K7Q2M9X4B8N1V6C3Z5L0P2R7T9", false, "", 0, kNotSet},
        SettingsCase{"EmptyKey", L"stat.example.invalid", L"", false, "", 0, kNotSet},
        SettingsCase{"PortZero", L"h:0", L"K7Q2M9X4B8N1V6C3Z5L0P2R7T9", false, "", 0,
                     L"[Warning] Usage Report Not Sent : StatHost Invalid: h:0"},
        SettingsCase{"PortTooLarge", L"h:65536", L"K7Q2M9X4B8N1V6C3Z5L0P2R7T9", false, "", 0,
                     L"[Warning] Usage Report Not Sent : StatHost Invalid: h:65536"},
        SettingsCase{"HostWithPath", L"h/stat", L"K7Q2M9X4B8N1V6C3Z5L0P2R7T9", false, "", 0,
                     L"[Warning] Usage Report Not Sent : StatHost Invalid: h/stat"},
        // Nothing is sent, and the value cannot add a line of its own to the log.
        SettingsCase{"HostWithALineBreak", L"127.0.0.1:80\r\nX-Injected: 1", L"K7Q2M9X4B8N1V6C3Z5L0P2R7T9", false, "", 0,
                     L"[Warning] Usage Report Not Sent : StatHost Invalid: 127.0.0.1:80\\r\\nX-Injected: 1"},
        SettingsCase{"KeyWithBlank", L"h", L"K7Q2 M9X4", false, "", 0,
                     L"[Warning] Usage Report Not Sent : ReportKey Is Not Made Of Letters And Digits"}));

}  // namespace
