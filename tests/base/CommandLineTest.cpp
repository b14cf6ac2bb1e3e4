/*
 * Feeds argument lists to ReadCommandLine and compares the two option texts it leaves in a
 * LaunchContext. Each check goes through Parse, which builds an argv, runs the reader on a fresh
 * context and returns both texts. The table covers which argument becomes a value and which
 * occurrence wins, and the limit tests cover sizes. An option that is absent or rejected shows up
 * as an empty string unless an earlier occurrence was stored.
 */
#include "base/LaunchContext.h"

#include "CaseNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kickoff;

namespace {

struct ParsedOptions {
    std::string brightadPos;
    std::string transmit;
};

ParsedOptions Parse(std::vector<const char*> arguments)
{
    // The program name takes argv[0], so the cases list just what follows it.
    arguments.insert(arguments.begin(), "Kickoff64.exe");
    std::vector<char*> argv;
    for (const char* a : arguments) {
        argv.push_back(const_cast<char*>(a));
    }
    auto context = std::make_unique<LaunchContext>();
    ReadCommandLine(static_cast<int>(argv.size()), argv.data(), *context);
    // ParsedOptions holds strings of its own, so the result outlives the context, which is
    // destroyed on return.
    return {context->brightadPosText, context->transmitText};
}

struct OptionCase {
    // Becomes the suffix of the gtest name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<const char*> arguments;
    std::string brightadPos;
    std::string transmit;
};

KICKOFF_CASE_NAME(OptionCase, name)

class CommandLineTest : public testing::TestWithParam<OptionCase> {};

TEST_P(CommandLineTest, ReadsOptions)
{
    const OptionCase& c = GetParam();
    const ParsedOptions parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.brightadPos, c.brightadPos);
    EXPECT_EQ(parsed.transmit, c.transmit);
}

// "YQBi" decodes to a, a zero byte and b, so the stored text ends after a.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        OptionCase{"Bapos", {"--bapos", "12"}, "--bapos 12", ""},
        OptionCase{"BaposInCapitalsKeepsItsSpelling", {"--BAPOS", "12"}, "--BAPOS 12", ""},
        OptionCase{"BaposLastStoresNothing", {"x", "--bapos"}, "", ""},
        OptionCase{
            "BaposTakesTheNextArgumentWhateverItIs", {"--bapos", "--transmit", "YWJj"}, "--bapos --transmit", ""},
        OptionCase{"Transmit", {"--transmit", "YWJj"}, "", "abc"},
        OptionCase{"TransmitWithFillAndLineBreaks", {"--Transmit", "YW\r\nJj=="}, "", "abc"},
        OptionCase{"TransmitStopsAtDecodedZeroByte", {"--transmit", "YQBi"}, "", "a"},
        OptionCase{"LaterOccurrenceReplaces",
                   {"--bapos", "1", "--bapos", "2", "--transmit", "YQ==", "--transmit", "Yg=="},
                   "--bapos 2",
                   "b"},
        OptionCase{
            "BothOptionsAndOthersIgnored", {"-x", "--transmit", "YWJj", "other", "--bapos", "7"}, "--bapos 7", "abc"},
        OptionCase{"NonOptionsOnly", {"--baposx", "1", "transmit", "YWJj"}, "", ""}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST(CommandLineLimits, BaposAtTheLimitFitsAndOneMoreIsRejected)
{
    // "--bapos" + blank + value must stay within 259 bytes.
    const std::string fits(259 - 8, 'v');
    // The option name and the blank take 8 bytes, so 251 v's make 259 bytes and 252 make 260.
    const std::string tooLong(260 - 8, 'v');
    EXPECT_EQ(Parse({"--bapos", fits.c_str()}).brightadPos, "--bapos " + fits);
    EXPECT_EQ(Parse({"--bapos", tooLong.c_str()}).brightadPos, "");
    // A rejected later value leaves the earlier one in place.
    EXPECT_EQ(Parse({"--bapos", "1", "--bapos", tooLong.c_str()}).brightadPos, "--bapos 1");
}

TEST(CommandLineLimits, TransmitAtTheLimitFitsAndOneMoreIsRejected)
{
    // 2599 decoded bytes fit, 2600 do not. "QUFB" decodes to AAA: 866 groups give 2598 bytes.
    std::string groups;
    for (int i = 0; i < 866; ++i) {
        groups += "QUFB";
    }
    const std::string fits = groups + "QQ==";     // + "A"  = 2599 bytes
    const std::string tooLong = groups + "QUE=";  // + "AA" = 2600 bytes
    EXPECT_EQ(Parse({"--transmit", fits.c_str()}).transmit, std::string(2599, 'A'));
    EXPECT_EQ(Parse({"--transmit", tooLong.c_str()}).transmit, "");
}

}  // namespace
