#include "tasks/documents/ModifyJsonTask.h"
#include "tasks/documents/JsonDocument.h"

#include "CaseNames.h"
#include "DocumentTaskTest.h"
#include "LaunchArguments.h"
#include "TaskKeys.h"
#include "base/LaunchContext.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using namespace kickoff;
using namespace kickoff::test;

namespace {

Json::Value Parse(const std::string& text)
{
    Json::Value root;
    Json::Reader reader(Json::Features::strictMode());
    EXPECT_TRUE(reader.parse(text, root, false)) << text;
    return root;
}

struct TypeCase {
    const char* name;
    std::wstring text;
    Json::Value expected;
};

KICKOFF_CASE_NAME(TypeCase, name)

class JsonValueTypeTest : public testing::TestWithParam<TypeCase> {};

TEST_P(JsonValueTypeTest, ChoosesTypeFromText)
{
    const Json::Value value = JsonValueFromText(GetParam().text);
    EXPECT_EQ(value.type(), GetParam().expected.type());
    EXPECT_EQ(value, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonValueTypeTest,
                         testing::Values(TypeCase{"Integer", L"8080", Json::Value(8080)},
                                         TypeCase{"QuotedNumberIsString", L"\"8080\"", Json::Value("8080")},
                                         TypeCase{"LoneMinusIsZero", L"-", Json::Value(0)},
                                         TypeCase{"LeadingPartOnly", L"12-3", Json::Value(12)},
                                         TypeCase{"Negative", L"-42", Json::Value(-42)},
                                         TypeCase{"ClampedHigh", L"99999999999", Json::Value(2147483647)},
                                         TypeCase{"ClampedLow", L"-99999999999",
                                                  Json::Value(Json::Int(-2147483647 - 1))},
                                         TypeCase{"TrueAnyCase", L"TRUE", Json::Value(true)},
                                         TypeCase{"FalseAnyCase", L"False", Json::Value(false)},
                                         TypeCase{"YesIsString", L"yes", Json::Value("yes")},
                                         TypeCase{"DecimalIsString", L"1.5", Json::Value("1.5")},
                                         TypeCase{"EmptyIsString", L"", Json::Value("")},
                                         TypeCase{"OuterQuotesOnly", L"\"\"a\"b\"\"", Json::Value("a\"b")},
                                         TypeCase{"NonAsciiAsUtf8", L"游戏", Json::Value("\xE6\xB8\xB8\xE6\x88\x8F")}),
                         [](const testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

class ModifyJsonTaskTest : public DocumentTaskTest {
protected:
    void Run(KeyValuePairs edits, const std::wstring& src)
    {
        ModifyJsonTask task(1, L"json_1", {src, std::move(edits)}, ProgramGame());
        (void)task.Run();
    }

    std::wstring doc = dir / L"settings.json";
    const std::string original =
        "{ \"net\": {\"port\": 1, \"host\": \"a\"}, \"hosts\": [{\"name\": \"x\"}, {\"name\": \"y\"}],\n"
        "  \"nul\": null, \"SRC\": \"old\", \"flag\": false }";
};

TEST_F(ModifyJsonTaskTest, EditsExistingValuesAndSkipsUnresolvablePaths)
{
    WriteBytes(doc, original);
    Run({{L"net.port", L"8080"},
         {L"hosts[1].name", L"z"},
         {L"missing", L"1"},
         {L"hosts[2].name", L"q"},
         {L"nul", L"1"},
         {L"SRC", L"\"new\""},
         {L"flag", L"TRUE"},
         {L".net..host.", L"b"}},
        doc);

    const std::string written = ReadBytes(doc);
    Json::Value expected = Parse(original);
    expected["net"]["port"] = 8080;
    expected["net"]["host"] = "b";
    expected["hosts"][1]["name"] = "z";
    expected["SRC"] = "new";
    expected["flag"] = true;
    EXPECT_EQ(Parse(written), expected);
    // Error=183 (already exists) is what overwriting the file in place leaves as last error.
    // The writer's layout: members sorted, three-blank indentation, a closing line break.
    EXPECT_EQ(written.rfind("{\n   \"SRC\" : \"new\",\n   \"flag\" : true,\n", 0), 0u) << written;
    EXPECT_EQ(written.back(), '\n');
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Error] Json resolve path Fail: missing",
                                                     L"[Error] Json resolve path Fail: hosts[2].name",
                                                     L"[Error] Json resolve path Fail: nul",
                                                     L"[Info] json_1 ModifyJson Success, Change=5 Error=183"}));
}

// A line "[1].name=b" of gconfig.ini is a section header to the profile functions: a path that
// begins with an array index is written with a leading ".", which the path syntax passes over.
TEST_F(ModifyJsonTaskTest, APathBeginningWithAnIndexIsWrittenWithALeadingDot)
{
    WriteBytes(doc, "[{\"name\": \"x\"}, {\"name\": \"y\"}]");
    const auto task = MakeFromSection<ModifyJsonTask>(dir / L"gconfig.ini", 1, L"json_1",
                                                      L"src=" + doc + L"\r\n.[1].name=b\r\n[1].name=c\r\n");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->settings.edits, (KeyValuePairs{{L".[1].name", L"b"}}));
    (void)task->Run();
    EXPECT_EQ(Parse(ReadBytes(doc)), Parse("[{\"name\": \"x\"}, {\"name\": \"b\"}]"));
}

TEST_F(ModifyJsonTaskTest, AllEditsFailingLeavesTheBytesUnchanged)
{
    WriteBytes(doc, original);
    Run({{L"net.nothing", L"1"}, {L"hosts[5]", L"1"}}, doc);
    EXPECT_EQ(ReadBytes(doc), original);
    const std::vector<std::wstring> lines = LogLines();
    EXPECT_EQ(lines.back(), L"[Info] json_1 ModifyJson Success, Change=0 Error=0");
}

TEST_F(ModifyJsonTaskTest, EmptyKeyReplacesTheRootAndTheNextLoadFails)
{
    WriteBytes(doc, original);
    Run({{L"", L"5"}}, doc);
    EXPECT_EQ(ReadBytes(doc), "5\n");
    Run({{L"a", L"1"}}, doc);
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] json_1 ModifyJson Success, Change=1 Error=183",
                                                     L"[Error] json_1 LoadJson Parse Fail : " + doc}));
}

struct BadDocumentCase {
    const char* name;
    std::string bytes;
};

KICKOFF_CASE_NAME(BadDocumentCase, name)

class UnparsableJsonTest : public ModifyJsonTaskTest, public testing::WithParamInterface<BadDocumentCase> {};

TEST_P(UnparsableJsonTest, FailsWithParseLineAndKeepsFile)
{
    WriteBytes(doc, GetParam().bytes);
    Run({{L"a", L"1"}}, doc);
    EXPECT_EQ(ReadBytes(doc), GetParam().bytes);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Error] json_1 LoadJson Parse Fail : " + doc});
}

INSTANTIATE_TEST_SUITE_P(Cases, UnparsableJsonTest,
                         testing::Values(BadDocumentCase{"TopLevelString", "\"abc\""},
                                         BadDocumentCase{"TopLevelNumber", "42"},
                                         BadDocumentCase{"ByteOrderMark", "\xEF\xBB\xBF{\"a\": 1}"},
                                         BadDocumentCase{"Empty", ""}, BadDocumentCase{"Truncated", "{\"a\": [1, 2"},
                                         // A rewrite would drop whatever follows the value.
                                         BadDocumentCase{"TextAfterValue", "{\"a\": 1} x"},
                                         BadDocumentCase{"SecondClosingBrace", "{\"a\": 1}}"},
                                         BadDocumentCase{"NulAndMoreBytes", std::string("{\"a\": 1}\0{\"b\": 2}", 17)},
                                         BadDocumentCase{"CommentAfterValue", "[1, \"]\"] // note"}),
                         [](const testing::TestParamInfo<BadDocumentCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ModifyJsonTaskTest, WhiteSpaceAfterTheValueIsAccepted)
{
    WriteBytes(doc, "{\"a\": \"}\\\"\"}\r\n\t \n");
    Run({{L"a", L"1"}}, doc);
    EXPECT_EQ(Parse(ReadBytes(doc))["a"], Json::Value(1));
}

// Paths the parser would read as another place: an index past 32 bits wraps to a small one,
// a '%' at a step's start is an argument placeholder standing for the whole document.
TEST_F(ModifyJsonTaskTest, KeysThatWouldReachAnotherValueAreRefused)
{
    const std::string text = "{\"a\": [0, 1], \"b%\": 2, \"c\": {\"d\": 3}}";
    WriteBytes(doc, text);
    Run({{L"a[4294967296]", L"7"}, {L"a[99999999999999999999]", L"7"}, {L"%", L"7"}, {L"c.%", L"7"},
         {L"a[%]", L"7"}},
        doc);
    EXPECT_EQ(ReadBytes(doc), text);
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Error] Json resolve path Fail: a[4294967296]",
                                                     L"[Error] Json resolve path Fail: a[99999999999999999999]",
                                                     L"[Error] Json resolve path Fail: %",
                                                     L"[Error] Json resolve path Fail: c.%",
                                                     L"[Error] Json resolve path Fail: a[%]",
                                                     L"[Info] json_1 ModifyJson Success, Change=0 Error=0"}));
    // Inside a member name a '%' is an ordinary character; the largest 32-bit index is merely
    // past the end.
    Run({{L"b%", L"5"}, {L"a[4294967295]", L"7"}, {L"a[1]", L"8"}}, doc);
    const Json::Value root = Parse(ReadBytes(doc));
    EXPECT_EQ(root["b%"], Json::Value(5));
    EXPECT_EQ(root["a"][0], Json::Value(0));
    EXPECT_EQ(root["a"][1], Json::Value(8));
}

TEST_F(ModifyJsonTaskTest, WriteRefusedAtTheOpenLeavesTheFileAloneWithoutARestore)
{
    const std::string text = "{\"a\": 1}";
    WriteBytes(doc, text);
    UniqueFile holder = HoldForReading(doc);
    ASSERT_TRUE(holder.valid());
    Run({{L"a", L"2"}}, doc);
    holder.reset();
    EXPECT_EQ(ReadBytes(doc), text);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Info] json_1 ModifyJson Fail, Change=1 Error=32"});
}

TEST_F(ModifyJsonTaskTest, WithoutSrcTheProgramFolderIsReadAndFails)
{
    Run({{L"a", L"1"}}, L"");
    const std::vector<std::wstring> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(L"[Error] json_1 LoadJson ReadFile Fail : " + ProgramGame().Root() + L", Error = ", 0), 0u)
        << Narrow(lines[0]);
}

TEST_F(ModifyJsonTaskTest, ValuesExpandPathVariables)
{
    const std::wstring folder = AddGame12();
    WriteBytes(doc, "{\"dir\": \"\", \"exe\": \"\"}");
    Run({{L"dir", L"[12]"}, {L"exe", L"[12]\\\\bin\\game.exe"}}, doc);
    const Json::Value root = Parse(ReadBytes(doc));
    const std::string utf8Folder(folder.begin(), folder.end());
    EXPECT_EQ(root["dir"].asString(), utf8Folder);
    EXPECT_EQ(root["exe"].asString(), utf8Folder + "bin\\game.exe");
}

TEST_F(ModifyJsonTaskTest, FailedWriteRestoresTheOriginalBytes)
{
    if (!FailingDrive::TinyDriveReady()) {
        GTEST_SKIP() << "drive T: is not a tiny filesystem here (the test prefix mounts one when run as root)";
    }
    FailingDrive tiny(L'T');
    const std::wstring path = tiny.PlaceAndFill(L"settings.json", original);
    // The new document is far larger than what the full drive can take.
    Run({{L"net.host", std::wstring(100000, L'h')}}, path);
    ExpectRestored(path, original, L"json_1", L"[Info] json_1 ModifyJson Fail, Change=1 Error=");
}

}  // namespace
