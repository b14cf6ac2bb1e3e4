/*
 * Checks how ModifyJsonTask edits a JSON file by key path, through the bytes left on disk and the
 * log. JsonValueFromText, which turns the text of an edit into a typed value, is tested on its own
 * first. The document suites then sort inputs into three groups: text that is refused as
 * unparsable, documents refused because rewriting them would alter a value nobody edited, and
 * documents that survive the rewrite. The remaining tests cover key paths, files that cannot be
 * written and the restoring of the original bytes. Parse gives the tests a reading of the result
 * that does not depend on member order or layout.
 */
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

// Strict mode rejects comments and top-level values that are neither object nor array, so it suits
// only documents of those two kinds. A failed parse is reported but does not stop the test, and
// the caller then compares whatever was read.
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

// The types are compared as well as the values, so the number 8080 and the string "8080" cannot be
// mistaken for each other and a wrong type shows up by itself.
TEST_P(JsonValueTypeTest, ChoosesTypeFromText)
{
    const Json::Value value = JsonValueFromText(GetParam().text);
    EXPECT_EQ(value.type(), GetParam().expected.type());
    EXPECT_EQ(value, GetParam().expected);
}

// Digits with an optional minus become an integer read up to the first character that does not
// fit, so "12-3" gives 12 and "-" gives 0. Results outside 32 bits are clamped to the nearest
// limit. A decimal point makes the text a string, as "1.5" shows. Quotes at both ends are
// stripped, two on each side in one case, while an inner quote stays. The lowest int is written as
// -2147483647 - 1 because 2147483648 does not fit an int literal.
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
    // The task's result is dropped: the tests judge a run by the file and the log. Unlike a
    // default path, an empty src is handed on as it is, which one test relies on.
    void Run(KeyValuePairs edits, const std::wstring& src)
    {
        ModifyJsonTask task(1, L"json_1", {src, std::move(edits)}, ProgramGame());
        (void)task.Run();
    }

    std::wstring doc = dir / L"settings.json";
    // Holds one place for each kind of path step: a nested object, an array of objects with
    // indexes 0 and 1, and top-level members of string, boolean and null type.
    const std::string original =
        "{ \"net\": {\"port\": 1, \"host\": \"a\"}, \"hosts\": [{\"name\": \"x\"}, {\"name\": \"y\"}],\n"
        "  \"nul\": null, \"SRC\": \"old\", \"flag\": false }";
};

TEST_F(ModifyJsonTaskTest, EditsExistingValuesAndSkipsUnresolvablePaths)
{
    WriteBytes(doc, original);
    // Five of the eight edits land, which is the Change=5 in the log. "missing" does not exist,
    // hosts has no index 2, and a member holding null counts as unresolved just like an absent
    // one. In ".net..host." the empty steps are passed over, so it reaches net.host.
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
    // Starting from the parsed original means that the members whose edits failed, and those
    // nobody named, are compared too.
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
    // The second line, "[1].name=c", starts a new section for the profile functions, so it never
    // reaches the task and the single edit left is the one with the dot.
    EXPECT_EQ(task->settings.edits, (KeyValuePairs{{L".[1].name", L"b"}}));
    (void)task->Run();
    EXPECT_EQ(Parse(ReadBytes(doc)), Parse("[{\"name\": \"x\"}, {\"name\": \"b\"}]"));
}

TEST_F(ModifyJsonTaskTest, AllEditsFailingLeavesTheBytesUnchanged)
{
    WriteBytes(doc, original);
    // With no edit applied the file is not written at all, so its own spacing and member order
    // survive. The summary still says Success, with Change=0 and no last error.
    Run({{L"net.nothing", L"1"}, {L"hosts[5]", L"1"}}, doc);
    EXPECT_EQ(ReadBytes(doc), original);
    const std::vector<std::wstring> lines = LogLines();
    EXPECT_EQ(lines.back(), L"[Info] json_1 ModifyJson Success, Change=0 Error=0");
}

TEST_F(ModifyJsonTaskTest, EmptyKeyReplacesTheRootAndTheNextLoadFails)
{
    WriteBytes(doc, original);
    // An empty path resolves to the root, so the whole document becomes the number 5. A top-level
    // number is not accepted on loading, which is why the second run stops at a parse failure and
    // logs no summary.
    Run({{L"", L"5"}}, doc);
    EXPECT_EQ(ReadBytes(doc), "5\n");
    Run({{L"a", L"1"}}, doc);
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] json_1 ModifyJson Success, Change=1 Error=183",
                                                     L"[Error] json_1 LoadJson Parse Fail : " + doc}));
}

struct BadDocumentCase {
    const char* name;
    // A std::string and not a C string, because one case carries a NUL in the middle.
    std::string bytes;
};

KICKOFF_CASE_NAME(BadDocumentCase, name)

class UnparsableJsonTest : public ModifyJsonTaskTest, public testing::WithParamInterface<BadDocumentCase> {};

// The one expected log line also shows that a failed load ends the run before any edit or summary.
TEST_P(UnparsableJsonTest, FailsWithParseLineAndKeepsFile)
{
    WriteBytes(doc, GetParam().bytes);
    Run({{L"a", L"1"}}, doc);
    EXPECT_EQ(ReadBytes(doc), GetParam().bytes);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Error] json_1 LoadJson Parse Fail : " + doc});
}

// Cases about grammar keep a valid "a" that the edit could reach, so a parser that let the rest
// through would rewrite the file and fail the test. NulAndMoreBytes passes its length, 17: eight
// characters, the NUL and eight more; built from the plain literal the string would end at the NUL
// and be a valid document.
INSTANTIATE_TEST_SUITE_P(Cases, UnparsableJsonTest,
                         testing::Values(BadDocumentCase{"TopLevelString", "\"abc\""},
                                         BadDocumentCase{"TopLevelNumber", "42"},
                                         BadDocumentCase{"ByteOrderMark", "\xEF\xBB\xBF{\"a\": 1}"},
                                         BadDocumentCase{"Empty", ""}, BadDocumentCase{"Truncated", "{\"a\": [1, 2"},
                                         // A rewrite would drop whatever follows the value.
                                         BadDocumentCase{"TextAfterValue", "{\"a\": 1} x"},
                                         BadDocumentCase{"SecondClosingBrace", "{\"a\": 1}}"},
                                         BadDocumentCase{"NulAndMoreBytes", std::string("{\"a\": 1}\0{\"b\": 2}", 17)},
                                         BadDocumentCase{"CommentAfterValue", "[1, \"]\"] // note"},
                                         // Text the parser takes that the JSON grammar does not: the
                                         // rewrite would turn it into something else.
                                         BadDocumentCase{"LeadingZero", "{\"a\": 0, \"b\": 01}"},
                                         BadDocumentCase{"NegativeLeadingZero", "{\"a\": 0, \"b\": -01}"},
                                         BadDocumentCase{"LoneMinus", "{\"a\": 0, \"b\": [-]}"},
                                         BadDocumentCase{"PointWithoutDigit", "{\"a\": 0, \"b\": 2.}"},
                                         BadDocumentCase{"PointWithoutDigitBeforeExponent", "{\"a\": 0, \"b\": 0.e1}"},
                                         BadDocumentCase{"PointWithoutDigitSignedExponent", "{\"a\": 0, \"b\": 2.e+3}"},
                                         BadDocumentCase{"NoDigitBeforePoint", "{\"a\": 0, \"b\": -.123}"},
                                         BadDocumentCase{"TabInString", "{\"a\": 0, \"b\": \"x\ty\"}"},
                                         BadDocumentCase{"LineBreakInString", "{\"a\": 0, \"b\": \"x\ny\"}"},
                                         BadDocumentCase{"ControlByteInString", "{\"a\": 0, \"b\": \"x\x01y\"}"},
                                         BadDocumentCase{"ControlByteInName", "{\"a\": 0, \"b\x1F\": 1}"},
                                         BadDocumentCase{"BlockCommentInside", "{\"a\": 0, /* note */ \"b\": 1}"},
                                         BadDocumentCase{"LineCommentInside", "{\"a\": 0,\n // note\n \"b\": 1}"}),
                         [](const testing::TestParamInfo<BadDocumentCase>& info) {
                             return std::string(info.param.name);
                         });

struct ChangedDocumentCase {
    const char* name;
    std::string bytes;
    // The part of the log line after the file's path: what kind of value would change and the path
    // to it.
    std::wstring reason;
};
KICKOFF_CASE_NAME(ChangedDocumentCase, name)

class ChangedByRewriteTest : public ModifyJsonTaskTest, public testing::WithParamInterface<ChangedDocumentCase> {};

// JSON documents whose rewrite after an edit of "x" would also change a value nobody edited:
// refused, the bytes kept.
TEST_P(ChangedByRewriteTest, IsRefusedAndKeepsItsBytes)
{
    // The edit of "x" is valid in each of these documents, so the refusal comes from the rest of
    // the content. It happens while loading, hence no summary line.
    WriteBytes(doc, GetParam().bytes);
    Run({{L"x", L"1"}}, doc);
    EXPECT_EQ(ReadBytes(doc), GetParam().bytes);
    EXPECT_EQ(LogLines(),
              std::vector<std::wstring>{L"[Error] json_1 LoadJson Refused : " + doc + L", " + GetParam().reason});
}

// The integers sit one step beyond the 64-bit limits; 18446744073709551615, one less than the
// refused 18446744073709551616, is in the kept cases below. The two duplicate cases are noticed in
// different ways: with values 1 and 2 the value at d.a differs after the rewrite, while with 1 and
// 1 only the number of members in d does. Array places are named by index, as in n[0].
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedByRewriteTest,
    testing::Values(
        // Integers past 64 bits are read as doubles and written back rounded.
        ChangedDocumentCase{"IntegerPast64Bits",
                            "{\"x\": 0, \"big\": -237462374673276894279832749832423479823246327846}",
                            L"Not Kept By The Rewrite: Number At big"},
        ChangedDocumentCase{"IntegerJustPastUnsigned64Bits", "{\"x\": 0, \"n\": [18446744073709551616]}",
                            L"Not Kept By The Rewrite: Number At n[0]"},
        ChangedDocumentCase{"IntegerJustPastSigned64Bits", "{\"x\": 0, \"n\": -9223372036854775809}",
                            L"Not Kept By The Rewrite: Number At n"},
        // The printer cuts a member name at its NUL.
        ChangedDocumentCase{"NulInMemberName", "{\"x\": 0, \"a\\u0000b\": 1}", L"Not Kept By The Rewrite: Member At a"},
        // Escaped surrogates without their other half stand for no character.
        ChangedDocumentCase{"LoneLowSurrogate", "{\"x\": 0, \"s\": \"\\uDC00\"}", L"Not Kept By The Rewrite: String At s"},
        ChangedDocumentCase{"HighSurrogateBeforeOtherEscape", "{\"x\": 0, \"s\": \"\\uD800\\u0041\"}",
                            L"Not Kept By The Rewrite: String At s"},
        ChangedDocumentCase{"LoneSurrogateInName", "{\"x\": 0, \"\\uDC00\": 1}",
                            L"Not Kept By The Rewrite: Member At \\uDC00"},
        // Bytes that are no UTF-8 are printed as replacement characters.
        ChangedDocumentCase{"InvalidUtf8", "{\"x\": 0, \"s\": [\"ok\", \"\xFF\xFE\"]}",
                            L"Not Kept By The Rewrite: String At s[1]"},
        ChangedDocumentCase{"Utf8EncodedSurrogate", "{\"x\": 0, \"s\": \"\xED\xA0\x80\"}",
                            L"Not Kept By The Rewrite: String At s"},
        ChangedDocumentCase{"OverlongUtf8", "{\"x\": 0, \"s\": \"\xC0\xAF\"}", L"Not Kept By The Rewrite: String At s"},
        // Only the last of two members of one name would be written.
        ChangedDocumentCase{"DuplicateMember", "{\"x\": 0, \"d\": {\"a\": 1, \"a\": 2}}",
                            L"Not Kept By The Rewrite: Number At d.a"},
        ChangedDocumentCase{"DuplicateMemberOfOneValue", "{\"x\": 0, \"d\": {\"a\": 1, \"a\": 1}}",
                            L"Not Kept By The Rewrite: Members At d"}));

struct KeptDocumentCase {
    const char* name;
    std::string bytes;
};
KICKOFF_CASE_NAME(KeptDocumentCase, name)

class KeptByRewriteTest : public ModifyJsonTaskTest, public testing::WithParamInterface<KeptDocumentCase> {};

// Documents the rewrite keeps (numbers as the same integer or double, strings after their
// escapes): an edit of "x" changes "x" and nothing else.
TEST_P(KeptByRewriteTest, EditsAndKeepsEveryOtherValue)
{
    WriteBytes(doc, GetParam().bytes);
    Run({{L"x", L"1"}}, doc);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Info] json_1 ModifyJson Success, Change=1 Error=183"});
    // Both sides go through the same parser, so layout, member order and the spelling of numbers
    // and escapes may differ, but not a value.
    Json::Value expected = Parse(GetParam().bytes);
    expected["x"] = 1;
    EXPECT_EQ(Parse(ReadBytes(doc)), expected) << ReadBytes(doc);
}

// The integers include both ends of the 64-bit ranges, signed and unsigned. An escaped NUL is kept
// inside a string value, although in a member name it is refused above. A pair of escaped
// surrogates is one character and passes, unlike a lone half.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptByRewriteTest,
    testing::Values(
        KeptDocumentCase{"Integers", "{\"x\": 0, \"n\": [0, -0, 7, -7, 2147483648, -2147483649, 9223372036854775807, "
                                     "-9223372036854775808, 18446744073709551615]}"},
        KeptDocumentCase{"Reals", "{\"x\": 0, \"r\": [0.0, -0.0, 1.5, -1.5e3, 1E+2, 2e-3, 0.1, 1e300, "
                                  "123456789012345678901234567890.5, 5e-324]}"},
        KeptDocumentCase{"Escapes", "{\"x\": 0, \"s\": \"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\u0000 "
                                    "\\ud83d\\ude00 \\u001F\"}"},
        KeptDocumentCase{"EscapedName", "{\"x\": 0, \"\\u00e9t\\u00e9\": 1, \"a\\\"b\": 2}"},
        KeptDocumentCase{"RawUtf8", "{\"x\": 0, \"\xE6\xB8\xB8\": \"\xE6\x88\x8F \xF0\x9F\x98\x80 \xC3\xA9\"}"},
        KeptDocumentCase{"Literals", "{\"x\": 0, \"l\": [true, false, null, {}, [], \"\"]}"},
        KeptDocumentCase{"Nested", "{\"x\": 0, \"a\": [[[{\"b\": [{\"c\": {}}]}]]]}"},
        KeptDocumentCase{"WhiteSpace", " \r\n\t{ \"x\" :0 ,\"y\"\t:\r\n[ 1 , 2 ]\n}\r\n "},
        KeptDocumentCase{"MembersOutOfOrder", "{\"z\": 1, \"x\": 0, \"a\": 2}"},
        // Deeper than the plain reading goes: read by the parser and walked.
        KeptDocumentCase{"NestedSixHundredDeep",
                         "{\"x\": 0, \"a\": " + std::string(600, '[') + std::string(600, ']') + "}"}));

TEST_F(ModifyJsonTaskTest, WhiteSpaceAfterTheValueIsAccepted)
{
    // The string value holds a closing brace and an escaped quote. A search for the end of the
    // document that ignored strings or escapes would stop there and take the rest for trailing
    // text.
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
    // 4294967296 is 2 to the power of 32, so cut to 32 bits it would become index 0 and overwrite
    // a[0]. The value 7 is used for all five, and the unchanged bytes show it went nowhere.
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
    // The open handle makes the task's own open for writing fail with Error=32, a sharing
    // violation. Nothing has been written by then, so no restore line is logged, while Change=1
    // still counts the edit made in memory. The handle is released before the file is read back.
    UniqueFile holder = HoldForReading(doc);
    ASSERT_TRUE(holder.valid());
    Run({{L"a", L"2"}}, doc);
    holder.reset();
    EXPECT_EQ(ReadBytes(doc), text);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Info] json_1 ModifyJson Fail, Change=1 Error=32"});
}

TEST_F(ModifyJsonTaskTest, WithoutSrcTheProgramFolderIsReadAndFails)
{
    // The empty path ends up as the program folder, and reading a folder as a file fails. Only the
    // start of the line is compared, so the error number is left open.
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
    // Both backslashes after [12] are absorbed when the folder is put in, and the one before
    // game.exe stays single: a value is plain text, not JSON with escapes. Copying the folder's
    // characters one by one into a narrow string holds for ASCII paths only.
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
