/*
 * Runs the decoder over a table of inputs and expected outputs, then over calls where the length
 * and the text disagree. The table passes the full string size, so zero bytes inside an input
 * reach the decoder. Together the cases fix which characters are skipped, what ends the input and
 * what an incomplete group yields.
 */
#include "base/Base64.h"

#include "CaseNames.h"

#include <gtest/gtest.h>

#include <string>

using kickoff::DecodeBase64;

namespace {

struct Base64Case {
    std::string input;
    std::string expected;
};

KICKOFF_CASE_NAME(Base64Case, input)

class DecodeBase64Test : public testing::TestWithParam<Base64Case> {};

TEST_P(DecodeBase64Test, Decodes)
{
    const Base64Case& c = GetParam();
    EXPECT_EQ(DecodeBase64(c.input.data(), static_cast<std::int32_t>(c.input.size())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeBase64Test,
                         testing::Values(Base64Case{"YWJj", "abc"}, Base64Case{"YW Jj\n", "abc"},
                                         Base64Case{"YWI=", "ab"}, Base64Case{"Y", ""}, Base64Case{"YQ==", "a"},
                                         Base64Case{"YWJjZA==\r\n", "abcd"}, Base64Case{"YW\r\nJj\r\nZGVm", "abcdef"},
                                         Base64Case{"-_YWJj_-", "abc"}, Base64Case{"", ""}, Base64Case{"====", ""},
                                         Base64Case{"+/+/", "\xfb\xff\xbf"},
                                         // The value of the whole 8-bit range survives, zero bytes included.
                                         Base64Case{"AAEC/w==", std::string("\x00\x01\x02\xff", 4)},
                                         // A zero byte at the start of a group ends the input.
                                         Base64Case{std::string("YWJj\0ZGVm", 9), "abc"}));

TEST(DecodeBase64, NullOrNonPositiveLengthGivesNothing)
{
    EXPECT_EQ(DecodeBase64(nullptr, 4), "");
    EXPECT_EQ(DecodeBase64("YWJj", 0), "");
    EXPECT_EQ(DecodeBase64("YWJj", -1), "");
}

TEST(DecodeBase64, LengthLimitsTheInput)
{
    EXPECT_EQ(DecodeBase64("YWJjZGVm", 4), "abc");
    // The length sets the end, not the terminator. Six characters are "YWJj" plus "ZG", and those
    // last two carry 12 bits, enough for the single byte d.
    EXPECT_EQ(DecodeBase64("YWJjZGVm", 6), "abcd");
}

}  // namespace
