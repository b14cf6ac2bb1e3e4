#include "tasks/documents/ModifyXmlTask.h"
#include "tasks/documents/XmlDocument.h"

#include "CaseNames.h"
#include "DocumentTaskTest.h"
#include "LaunchArguments.h"

using namespace kickoff;
using namespace kickoff::test;

namespace {

const std::string kList = "<?xml version=\"1.0\"?>\n"
                          "<!-- game settings -->\n"
                          "<list>\n"
                          "    <item id=\"1\">first<sub/></item>\n"
                          "    <item id=\"2\"/>\n"
                          "    <other><item id=\"9\"/></other>\n"
                          "</list>\n";

class ModifyXmlTaskTest : public DocumentTaskTest {
protected:
    void Run(KeyValuePairs edits, const std::wstring& src)
    {
        ModifyXmlTask task(1, L"xml_1", {src, std::move(edits)}, ProgramGame());
        (void)task.Run();
    }

    // The attributes id of the items under the root, and the first item's text, after a run.
    struct Items {
        std::vector<std::string> ids;
        std::string firstText;
        bool firstKeepsChild = false;
    };
    Items ReadItems()
    {
        tinyxml2::XMLDocument document;
        const std::string bytes = ReadBytes(doc);
        EXPECT_EQ(document.Parse(bytes.data(), bytes.size()), tinyxml2::XML_SUCCESS);
        Items items;
        for (auto* item = document.RootElement()->FirstChildElement("item"); item != nullptr;
             item = item->NextSiblingElement("item")) {
            const char* id = item->Attribute("id");
            items.ids.push_back(id != nullptr ? id : "");
        }
        auto* first = document.RootElement()->FirstChildElement("item");
        items.firstText = first->GetText() != nullptr ? first->GetText() : "";
        items.firstKeepsChild = first->FirstChildElement("sub") != nullptr;
        return items;
    }

    std::wstring doc = dir / L"config.xml";
};

struct KeyCase {
    const char* name;
    std::wstring key;
    std::vector<std::string> ids;        // after the run
    std::vector<std::wstring> logLines;  // before the summary
    int changes;
};

KICKOFF_CASE_NAME(KeyCase, name)

class XmlKeyTest : public ModifyXmlTaskTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(XmlKeyTest, FollowsElementPath)
{
    WriteBytes(doc, kList);
    Run({{GetParam().key, L"7"}}, doc);
    std::vector<std::wstring> expectedLog = GetParam().logLines;
    // Overwriting the existing file leaves ERROR_ALREADY_EXISTS as the last error.
    expectedLog.push_back(L"[Info] xml_1 ModifyXml Success, Change=" + std::to_wstring(GetParam().changes) +
                          (GetParam().changes > 0 ? L" Error=183" : L" Error=0"));
    EXPECT_EQ(LogLines(), expectedLog);
    if (GetParam().changes == 0) {
        EXPECT_EQ(ReadBytes(doc), kList);  // not touched
    } else {
        EXPECT_EQ(ReadItems().ids, GetParam().ids);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlKeyTest,
    testing::Values(
        KeyCase{"FirstItem", L"list/item@id", {"7", "2"}, {}, 1},
        KeyCase{"SecondItem", L"list/item[1]@id", {"1", "7"}, {}, 1},
        KeyCase{"ZeroIndex", L"list/item[0]@id", {"7", "2"}, {}, 1},
        KeyCase{"NegativeIndexIsFirst", L"list/item[-3]@id", {"7", "2"}, {}, 1},
        KeyCase{"IndexPastLast", L"list/item[2]@id", {}, {L"[Error] XML No Find NextSiblingElement: item"}, 0},
        KeyCase{"LetterIndexIsName", L"list/item[x]@id", {}, {L"[Error] XML No Find FirstChildElement: item[x]"}, 0},
        KeyCase{"EmptyIndexIsName", L"list/item[]@id", {}, {L"[Error] XML No Find FirstChildElement: item[]"}, 0},
        KeyCase{
            "BracketNotLastIsName", L"list/item[1]x@id", {}, {L"[Error] XML No Find FirstChildElement: item[1]x"}, 0},
        KeyCase{"LeadingSlash", L"/list/item@id", {}, {L"[Error] XML No Find FirstChildElement: "}, 0},
        KeyCase{"DoubledSlash", L"list//item@id", {}, {L"[Error] XML No Find FirstChildElement: "}, 0},
        KeyCase{"TrailingSlashAddsNoStep", L"list/item/@id", {"7", "2"}, {}, 1},
        KeyCase{"WrongRoot", L"item@id", {}, {L"[Error] XML No Find FirstChildElement: item"}, 0},
        KeyCase{"NoElementPath", L"@id", {}, {}, 0}, KeyCase{"NewAttribute", L"list/item[1]@size", {"1", "2"}, {}, 1},
        // An index that does not fit an int names no element (it must not wrap to a small one).
        KeyCase{"IndexPast32Bits", L"list/item[4294967297]@id", {}, {L"[Error] XML No Find NextSiblingElement: item"}, 0},
        KeyCase{"NegativeIndexPast32Bits", L"list/item[-4294967297]@id", {},
                {L"[Error] XML No Find NextSiblingElement: item"}, 0},
        KeyCase{"LargestIndex", L"list/item[2147483647]@id", {}, {L"[Error] XML No Find NextSiblingElement: item"}, 0},
        // Attribute names no parser would read again.
        KeyCase{"AttributeWithBlank", L"list/item@a b", {}, {L"[Error] XML Invalid Attribute Name: list/item@a b"}, 0},
        KeyCase{"AttributeStartingWithDigit", L"list/item@1a", {}, {L"[Error] XML Invalid Attribute Name: list/item@1a"},
                0},
        KeyCase{"AttributeWithQuote", L"list/item@a\"", {}, {L"[Error] XML Invalid Attribute Name: list/item@a\""}, 0},
        KeyCase{"NamespacedAttribute", L"list/item[1]@x:id-2.b", {"1", "2"}, {}, 1}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(ModifyXmlTaskTest, NewAttributeIsAddedAfterTheOthers)
{
    WriteBytes(doc, "<list><item id=\"1\" a=\"b\"/></list>");
    Run({{L"list/item@size", L"big"}, {L"list/item@id", L"2"}}, doc);
    EXPECT_NE(ReadBytes(doc).find("<item id=\"2\" a=\"b\" size=\"big\"/>"), std::string::npos) << ReadBytes(doc);
}

TEST_F(ModifyXmlTaskTest, TextEditReplacesLeadingTextAndKeepsChildren)
{
    for (const wchar_t* key : {L"list/item", L"list/item@"}) {
        WriteBytes(doc, kList);
        Run({{key, L"changed"}}, doc);
        const Items items = ReadItems();
        EXPECT_EQ(items.firstText, "changed") << Narrow(key);
        EXPECT_TRUE(items.firstKeepsChild) << Narrow(key);
        EXPECT_EQ(items.ids, (std::vector<std::string>{"1", "2"}));
    }
    WriteBytes(doc, "<list><item><sub/></item></list>");
    Run({{L"list/item", L"new text"}}, doc);
    EXPECT_NE(ReadBytes(doc).find("<item>new text<sub/>"), std::string::npos) << ReadBytes(doc);
}

TEST_F(ModifyXmlTaskTest, SpecialCharactersAreEscapedAndCommentsKept)
{
    WriteBytes(doc, kList);
    Run({{L"list/item@id", L"a<b&\"c"}, {L"list/other/item", L"x<y&z"}}, doc);
    const std::string written = ReadBytes(doc);
    EXPECT_NE(written.find("id=\"a&lt;b&amp;&quot;c\""), std::string::npos) << written;
    EXPECT_NE(written.find(">x&lt;y&amp;z<"), std::string::npos) << written;
    EXPECT_NE(written.find("<!-- game settings -->"), std::string::npos) << written;
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\"?>", 0), 0u) << written;
}

TEST_F(ModifyXmlTaskTest, ByteOrderMarkIsKeptButNeverAdded)
{
    WriteBytes(doc, "\xEF\xBB\xBF<a v=\"1\"/>");
    Run({{L"a@v", L"2"}}, doc);
    EXPECT_EQ(ReadBytes(doc).rfind("\xEF\xBB\xBF<a v=\"2\"/>", 0), 0u);

    WriteBytes(doc, "<a v=\"1\"/>");
    Run({{L"a@v", L"游戏"}}, doc);
    EXPECT_EQ(ReadBytes(doc).rfind("<a v=\"\xE6\xB8\xB8\xE6\x88\x8F\"/>", 0), 0u);
}

TEST_F(ModifyXmlTaskTest, AllEditsFailingLeaveTheBytesUnchanged)
{
    WriteBytes(doc, kList);
    Run({{L"list/missing@id", L"1"}, {L"list/item[5]", L"x"}, {L"@id", L"3"}}, doc);
    EXPECT_EQ(ReadBytes(doc), kList);
    EXPECT_EQ(LogLines().back(), L"[Info] xml_1 ModifyXml Success, Change=0 Error=0");
}

TEST_F(ModifyXmlTaskTest, UnparsableOrUnreadableDocumentsAreLogged)
{
    WriteBytes(doc, "");
    Run({{L"a@v", L"1"}}, doc);
    WriteBytes(doc, "<a><b></a>");
    Run({{L"a@v", L"1"}}, doc);
    Run({{L"a@v", L"1"}}, dir / L"missing.xml");
    const std::vector<std::wstring> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"[Error] xml_1 LoadXml Parse Fail : " + doc + L", Result=13");
    EXPECT_EQ(lines[1].rfind(L"[Error] xml_1 LoadXml Parse Fail : " + doc + L", Result=", 0), 0u);
    EXPECT_EQ(lines[2], L"[Error] xml_1 File Not Exist: " + dir.path() + L"missing.xml");
    EXPECT_EQ(ReadBytes(doc), "<a><b></a>");
}

struct RefusedXmlCase {
    const char* name;
    std::string bytes;
    std::wstring reason;
};
KICKOFF_CASE_NAME(RefusedXmlCase, name)

class RefusedXmlTest : public ModifyXmlTaskTest, public testing::WithParamInterface<RefusedXmlCase> {};

// Documents the parser reads without complaint but would print back changed: they are refused
// and keep their bytes.
TEST_P(RefusedXmlTest, DocumentThatWouldComeBackChangedIsLeftAlone)
{
    WriteBytes(doc, GetParam().bytes);
    Run({{L"r@v", L"1"}}, doc);
    EXPECT_EQ(ReadBytes(doc), GetParam().bytes);
    EXPECT_EQ(LogLines(),
              std::vector<std::wstring>{L"[Error] xml_1 LoadXml Refused : " + doc + L", " + GetParam().reason});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedXmlTest,
    testing::Values(
        RefusedXmlCase{"NulThenMore", std::string("<r v=\"0\"/>\0<more/>", 17), L"Content After A NUL Byte"},
        RefusedXmlCase{"DoctypeSubset", "<!DOCTYPE r [<!ENTITY e \"x\">]>\n<r v=\"0\">&e;</r>",
                       L"DOCTYPE With An Internal Subset"},
        RefusedXmlCase{"UnknownEntityInText", "<r v=\"0\">a &bogus; b</r>", L"Unknown Entity &bogus;"},
        RefusedXmlCase{"UnknownEntityInAttribute", "<r v=\"0\" w=\"&nbsp;\"/>", L"Unknown Entity &nbsp;"},
        RefusedXmlCase{"CapitalHexReference", "<r v=\"0\">&#X41;</r>", L"Unknown Entity &#X41;"},
        RefusedXmlCase{"BareAmpersand", "<r v=\"0\">fish & chips</r>", L"Unknown Entity & "}));

TEST_F(ModifyXmlTaskTest, KnownEntitiesAndAmpersandsInCommentsAndCdataAreKept)
{
    WriteBytes(doc, "<?pi e & f?>\n<!DOCTYPE r>\n<r v=\"0\" w=\"&lt;&amp;&#65;&#x42;\"><!-- a & b --><![CDATA[c & d]]>&quot;"
                    "&apos;&gt;</r>");
    Run({{L"r@v", L"1"}}, doc);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Info] xml_1 ModifyXml Success, Change=1 Error=183"});
    const std::string text = ReadBytes(doc);
    EXPECT_NE(text.find("<!DOCTYPE r>"), std::string::npos) << text;
    EXPECT_NE(text.find("v=\"1\" w=\"&lt;&amp;AB\""), std::string::npos) << text;
    EXPECT_NE(text.find("<!-- a & b -->"), std::string::npos) << text;
    EXPECT_NE(text.find("<![CDATA[c & d]]>"), std::string::npos) << text;
    EXPECT_NE(text.find("<?pi e & f?>"), std::string::npos) << text;
}

TEST_F(ModifyXmlTaskTest, WriteRefusedAtTheOpenLeavesTheFileAloneWithoutARestore)
{
    WriteBytes(doc, kList);
    UniqueFile holder = HoldForReading(doc);
    ASSERT_TRUE(holder.valid());
    Run({{L"list/item@id", L"2"}}, doc);
    holder.reset();
    EXPECT_EQ(ReadBytes(doc), kList);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Info] xml_1 ModifyXml Fail, Change=1 Error=32"});
}

TEST_F(ModifyXmlTaskTest, ValuesExpandPathVariables)
{
    const std::wstring folder = AddGame12();
    WriteBytes(doc, "<game dir=\"\"/>");
    Run({{L"game@dir", L"[12]\\data"}}, doc);
    const std::string narrowFolder(folder.begin(), folder.end());
    EXPECT_NE(ReadBytes(doc).find("dir=\"" + narrowFolder + "data\""), std::string::npos) << ReadBytes(doc);
}

TEST_F(ModifyXmlTaskTest, FailedWriteRestoresTheOriginalBytes)
{
    if (!FailingDrive::TinyDriveReady()) {
        GTEST_SKIP() << "drive T: is not a tiny filesystem here (the test prefix mounts one when run as root)";
    }
    FailingDrive tiny(L'T');
    const std::wstring path = tiny.PlaceAndFill(L"config.xml", kList);
    Run({{L"list/item", std::wstring(100000, L't')}}, path);
    ExpectRestored(path, kList, L"xml_1", L"[Info] xml_1 ModifyXml Fail, Change=1 Error=");
}

}  // namespace
