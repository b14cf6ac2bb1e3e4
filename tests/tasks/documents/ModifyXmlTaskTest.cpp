/*
 * Tests ModifyXmlTask, which edits attributes and element text of an XML file in place. A key is
 * an element path, optionally with zero-based indexes and an attribute name after "@". Each test
 * writes a document, runs edits through Run and then compares the log and either the exact bytes
 * or, through ReadItems, the structure that tinyxml2 reads from the result. One suite pins how
 * keys are followed, one lists documents that must be refused with their reason and position, and
 * one checks that accepted documents come back with nothing changed but the edit. The last tests
 * cover values XML cannot hold and files that cannot be written.
 */
#include "tasks/documents/ModifyXmlTask.h"
#include "tasks/documents/XmlDocument.h"

#include "CaseNames.h"
#include "DocumentTaskTest.h"
#include "LaunchArguments.h"

#include <tinyxml2.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// The third item lies one level deeper, so it must not be counted among the items directly under
// list. The first one has both text and a child, which lets a text edit show that it leaves the
// child alone.
const std::string kList = "<?xml version=\"1.0\"?>\n"
                          "<!-- game settings -->\n"
                          "<list>\n"
                          "    <item id=\"1\">first<sub/></item>\n"
                          "    <item id=\"2\"/>\n"
                          "    <other><item id=\"9\"/></other>\n"
                          "</list>\n";

class ModifyXmlTaskTest : public DocumentTaskTest {
protected:
    // The result is dropped, as failures are read from the log and the file.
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
    // Reads the outcome with a separate parser, so output that is not valid XML fails here. It
    // expects a root with at least one item directly under it, since the first item is used
    // without a check; it suits documents derived from kList.
    Items ReadItems()
    {
        tinyxml2::XMLDocument document;
        const std::string bytes = ReadBytes(doc);
        EXPECT_EQ(document.Parse(bytes.data(), bytes.size()), tinyxml2::XML_SUCCESS);
        Items items;
        for (auto* item = document.RootElement()->FirstChildElement("item"); item != nullptr;
             item = item->NextSiblingElement("item")) {
            const char* id = item->Attribute("id");
            // An item without the attribute still gets an entry, an empty one, so positions in ids
            // match positions in the document.
            items.ids.push_back(id != nullptr ? id : "");
        }
        auto* first = document.RootElement()->FirstChildElement("item");
        // GetText returns null when the element's first child is not text, and a std::string must
        // not be built from null.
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
    // Zero also selects the check: the file must then equal kList byte for byte, and ids stays
    // unused and empty.
    int changes;
};

KICKOFF_CASE_NAME(KeyCase, name)

class XmlKeyTest : public ModifyXmlTaskTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(XmlKeyTest, FollowsElementPath)
{
    WriteBytes(doc, kList);
    Run({{GetParam().key, L"7"}}, doc);
    // Lines about single keys come before the summary, so the summary is appended to the case's
    // own lines.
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

// Indexes count from zero, so item[1] is the item with id 2, and a small negative index means the
// first. Brackets form an index only when they close the step and hold a number; otherwise they
// belong to the name. 4294967297 cut to 32 bits would be 1 and hit the second item, so it must be
// reported as not found. An empty step fails at the start or in the middle but is ignored before
// "@". A key with no element path changes nothing and logs no line of its own.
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
    // The first edit makes the tag longer and the second then changes an attribute inside the same
    // tag, so the result also shows that positions hold after an earlier edit. An existing
    // attribute keeps its place; a new one goes last.
    Run({{L"list/item@size", L"big"}, {L"list/item@id", L"2"}}, doc);
    EXPECT_NE(ReadBytes(doc).find("<item id=\"2\" a=\"b\" size=\"big\"/>"), std::string::npos) << ReadBytes(doc);
}

TEST_F(ModifyXmlTaskTest, TextEditReplacesLeadingTextAndKeepsChildren)
{
    // A key without "@" and one with nothing after "@" both address the element's text.
    for (const wchar_t* key : {L"list/item", L"list/item@"}) {
        WriteBytes(doc, kList);
        Run({{key, L"changed"}}, doc);
        const Items items = ReadItems();
        EXPECT_EQ(items.firstText, "changed") << Narrow(key);
        EXPECT_TRUE(items.firstKeepsChild) << Narrow(key);
        EXPECT_EQ(items.ids, (std::vector<std::string>{"1", "2"}));
    }
    // With no leading text to replace, the new text goes in before the first child.
    WriteBytes(doc, "<list><item><sub/></item></list>");
    Run({{L"list/item", L"new text"}}, doc);
    EXPECT_NE(ReadBytes(doc).find("<item>new text<sub/>"), std::string::npos) << ReadBytes(doc);
}

TEST_F(ModifyXmlTaskTest, SpecialCharactersAreEscapedAndCommentsKept)
{
    WriteBytes(doc, kList);
    // The second key reaches the nested item through "other", so one run escapes an attribute
    // value and an element text. The quote needs escaping in the attribute, where it would end the
    // value.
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
    // A value outside ASCII is the case where a writer might add a mark to show UTF-8; the file
    // must still begin with the tag itself.
    Run({{L"a@v", L"游戏"}}, doc);
    EXPECT_EQ(ReadBytes(doc).rfind("<a v=\"\xE6\xB8\xB8\xE6\x88\x8F\"/>", 0), 0u);
}

TEST_F(ModifyXmlTaskTest, AllEditsFailingLeaveTheBytesUnchanged)
{
    WriteBytes(doc, kList);
    // A missing element, an index past the end and a key with no element path, each followed by
    // the next edit. None lands, so the file is not written and the last error stays 0.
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
    // Positions count from 1. In "<a><b></a>" the two start tags take columns 1 to 6 and "</"
    // takes 7 and 8, so the name that does not match stands at column 9. The missing file is
    // caught before any parsing and gets a line of another form.
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{
                  L"[Error] xml_1 LoadXml Refused : " + doc + L", Not Well-Formed: no element found, Line 1, Column 1",
                  L"[Error] xml_1 LoadXml Refused : " + doc + L", Not Well-Formed: mismatched tag, Line 1, Column 9",
                  L"[Error] xml_1 File Not Exist: " + dir.path() + L"missing.xml"}));
    EXPECT_EQ(ReadBytes(doc), "<a><b></a>");
}

struct RefusedXmlCase {
    const char* name;
    std::string bytes;
    // The part of the log line after the file's path: the kind of refusal and, for text that is
    // not well-formed, the parser's message with line and column.
    std::wstring reason;
};
KICKOFF_CASE_NAME(RefusedXmlCase, name)

class RefusedXmlTest : public ModifyXmlTaskTest, public testing::WithParamInterface<RefusedXmlCase> {};

// Documents that are not well-formed XML, or that an edit in place cannot reach: refused, and
// they keep their bytes.
TEST_P(RefusedXmlTest, DocumentIsLeftAlone)
{
    // The single expected log line shows that a refusal ends the run before the edit and without a
    // summary.
    WriteBytes(doc, GetParam().bytes);
    Run({{L"r@v", L"1"}}, doc);
    EXPECT_EQ(ReadBytes(doc), GetParam().bytes);
    EXPECT_EQ(LogLines(),
              std::vector<std::wstring>{L"[Error] xml_1 LoadXml Refused : " + doc + L", " + GetParam().reason});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedXmlTest,
    testing::Values(
        RefusedXmlCase{"NulThenMore", std::string("<r v=\"0\"/>\0<more/>", 17),
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 11"},
        RefusedXmlCase{"UnknownEntityInText", "<r v=\"0\">a &bogus; b</r>",
                       L"Not Well-Formed: undefined entity, Line 1, Column 12"},
        // The parser places a wrong reference in an attribute at its start tag.
        RefusedXmlCase{"UnknownEntityInAttribute", "<r v=\"0\" w=\"&nbsp;\"/>",
                       L"Not Well-Formed: undefined entity, Line 1, Column 1"},
        RefusedXmlCase{"CapitalHexReference", "<r v=\"0\">&#X41;</r>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 12"},
        RefusedXmlCase{"BareAmpersand", "<r v=\"0\">fish & chips</r>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 16"},
        // The XML declaration.
        RefusedXmlCase{"DeclarationWithoutVersion", "<?xml encoding=\"UTF-8\"?><r v=\"0\"/>",
                       L"Not Well-Formed: XML declaration not well-formed, Line 1, Column 7"},
        RefusedXmlCase{"DeclarationWithVersionTwo", "<?xml version=\"2.0\"?><r v=\"0\"/>",
                       L"Not Well-Formed: XML declaration with version 2.0, Line 1, Column 1"},
        RefusedXmlCase{"DeclarationWithVersionWithoutPoint", "<?xml version=\"1\"?><r v=\"0\"/>",
                       L"Not Well-Formed: XML declaration with version 1, Line 1, Column 1"},
        RefusedXmlCase{"DeclarationWithBadEncodingName", "<?xml version=\"1.0\" encoding=\"#utf\"?><r v=\"0\"/>",
                       L"Not Well-Formed: XML declaration not well-formed, Line 1, Column 31"},
        RefusedXmlCase{"DeclarationWithMixedQuotes", "<?xml version=\"1.0'?><r v=\"0\"/>",
                       L"Not Well-Formed: XML declaration not well-formed, Line 1, Column 19"},
        RefusedXmlCase{"DeclarationInWrongOrder", "<?xml encoding=\"UTF-8\" version=\"1.0\"?><r v=\"0\"/>",
                       L"Not Well-Formed: XML declaration not well-formed, Line 1, Column 7"},
        RefusedXmlCase{"StandaloneMaybe", "<?xml version=\"1.0\" standalone=\"maybe\"?><r v=\"0\"/>",
                       L"Not Well-Formed: XML declaration not well-formed, Line 1, Column 33"},
        RefusedXmlCase{"DeclarationNotAtStart", "<!-- c --><?xml version=\"1.0\"?><r v=\"0\"/>",
                       L"Not Well-Formed: XML or text declaration not at start of entity, Line 1, Column 11"},
        RefusedXmlCase{"DeclarationInsideRoot", "<r v=\"0\"><?xml?></r>",
                       L"Not Well-Formed: XML or text declaration not at start of entity, Line 1, Column 10"},
        // Characters XML forbids, raw or as references.
        RefusedXmlCase{"FormFeed", "<r v=\"0\">a\x0C" "b</r>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 11"},
        RefusedXmlCase{"Escape", "<r v=\"0\">\x1B</r>", L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 10"},
        RefusedXmlCase{"RawFFFF", "<r v=\"0\">\xEF\xBF\xBF</r>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 10"},
        RefusedXmlCase{"ReferenceToControl", "<r v=\"0\">&#5;</r>",
                       L"Not Well-Formed: reference to invalid character number, Line 1, Column 10"},
        RefusedXmlCase{"ReferenceToFFFE", "<r v=\"0\">&#xFFFE;</r>",
                       L"Not Well-Formed: reference to invalid character number, Line 1, Column 10"},
        RefusedXmlCase{"ReferenceToSurrogate", "<r v=\"0\">&#xD800;</r>",
                       L"Not Well-Formed: reference to invalid character number, Line 1, Column 10"},
        RefusedXmlCase{"ReferencePast10FFFF", "<r v=\"0\">&#x110000;</r>",
                       L"Not Well-Formed: reference to invalid character number, Line 1, Column 10"},
        RefusedXmlCase{"ReferenceToControlInAttribute", "<r v=\"0\" w=\"&#1;\"/>",
                       L"Not Well-Formed: reference to invalid character number, Line 1, Column 13"},
        // What stands outside the root, and tags.
        RefusedXmlCase{"TwoRoots", "<r v=\"0\"/><r/>", L"Not Well-Formed: junk after document element, Line 1, Column 11"},
        RefusedXmlCase{"TextAfterRoot", "<r v=\"0\"/>x", L"Not Well-Formed: junk after document element, Line 1, Column 11"},
        RefusedXmlCase{"CdataAfterRoot", "<r v=\"0\"/><![CDATA[x]]>",
                       L"Not Well-Formed: junk after document element, Line 1, Column 11"},
        RefusedXmlCase{"ReferenceAfterRoot", "<r v=\"0\"/>&#65;",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 11"},
        RefusedXmlCase{"EndTagWithSlash", "<r v=\"0\"></r/>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 13"},
        RefusedXmlCase{"DoctypeOpenedWithBrace", "<!DOCTYPE r { ]>\n<r v=\"0\"/>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 13"},
        RefusedXmlCase{"DoctypeWithoutName", "<!DOCTYPE>\n<r v=\"0\"/>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 10"},
        RefusedXmlCase{"DoubleHyphenInComment", "<!-- a -- b --><r v=\"0\"/>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 10"},
        RefusedXmlCase{"CdataEndInText", "<r v=\"0\">a ]]> b</r>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 14"},
        RefusedXmlCase{"NestedCdata", "<r v=\"0\"><![CDATA[ <![CDATA[ x ]]> ]]></r>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 38"},
        RefusedXmlCase{"LessThanInAttribute", "<r v=\"0\" w=\"a<b\"/>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 14"},
        RefusedXmlCase{"NoBlankBetweenAttributes", "<r v=\"0\"w=\"1\"/>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 9"},
        RefusedXmlCase{"EmptyProcessingInstruction", "<?" "?><r v=\"0\"/>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 3"},
        RefusedXmlCase{"TargetThatIsNoName", "<?pitarget+++?><r v=\"0\"/>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 11"},
        RefusedXmlCase{"NameStartingWithCombiningCharacter", "<r v=\"0\"><\xCC\x80" "a/></r>",
                       L"Not Well-Formed: not well-formed (invalid token), Line 1, Column 11"},
        // Well-formed, but not editable in place.
        RefusedXmlCase{"Utf16", "\xFF\xFE<\0r\0/\0>\0", L"Encoding Not Supported: UTF-16"},
        RefusedXmlCase{"EncodingWithoutCodePage", "<?xml version=\"1.0\" encoding=\"x-unknown\"?><r v=\"0\"/>",
                       L"Encoding Not Supported: x-unknown"},
        RefusedXmlCase{"ElementFromEntity", "<!DOCTYPE r [<!ENTITY e \"<x/>\">]><r v=\"0\">&e;</r>",
                       L"Element From An Entity: x"},
        RefusedXmlCase{"ExternalEntity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"e.xml\">]><r v=\"0\">&e;</r>",
                       L"Entity Not Read: e.xml"},
        RefusedXmlCase{"EntityOfAnUnreadSubset", "<!DOCTYPE r SYSTEM \"r.dtd\"><r v=\"0\">&e;</r>",
                       L"Entity Not Read: e"}));

struct KeptXmlCase {
    const char* name;
    // The original in its own encoding, so for the non-UTF-8 cases these are raw code page bytes.
    std::string bytes;
    // Key and value are wide text whatever the document's encoding; matching names and writing the
    // value both have to convert.
    std::wstring key;
    std::wstring value;
    std::string expected;  // the whole file after the edit
};
KICKOFF_CASE_NAME(KeptXmlCase, name)

class KeptXmlTest : public ModifyXmlTaskTest, public testing::WithParamInterface<KeptXmlCase> {};

// Well-formed documents come back with the edit and nothing else changed: white space, line
// ends, references, quotes, declarations and processing instructions stay as written.
TEST_P(KeptXmlTest, ComesBackWithOnlyTheEdit)
{
    WriteBytes(doc, GetParam().bytes);
    Run({{GetParam().key, GetParam().value}}, doc);
    // The log is compared first: a refused document would also leave the bytes alone, and the line
    // tells why.
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Info] xml_1 ModifyXml Success, Change=1 Error=183"});
    EXPECT_EQ(ReadBytes(doc), GetParam().expected);
}

// Quote style decides the escaping: inside single quotes "it's" becomes it&apos;s, while the
// double quote in w stays bare. A tab in an attribute and a carriage return in text are written as
// references, because a parser would otherwise normalise them away. An empty element gains an end
// tag when it receives text. In Latin-1 the first character of the value fits one byte, and the
// second, U+6E38, becomes its decimal reference &#28216;. In the last case a[1] skips ab and abc,
// and the tab after the second a ends its name.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptXmlTest,
    testing::Values(
        KeptXmlCase{"ReferencesToBlanksInAttribute", "<r v=\"0\" w=\"a&#9;b&#10;c&#13;d\"/>", L"r@v", L"1",
                    "<r v=\"1\" w=\"a&#9;b&#10;c&#13;d\"/>"},
        KeptXmlCase{"CarriageReturnReferenceInText", "<r v=\"0\">a&#13;b</r>", L"r@v", L"1", "<r v=\"1\">a&#13;b</r>"},
        KeptXmlCase{"BlankContent", "<r v=\"0\"> </r>", L"r@v", L"1", "<r v=\"1\"> </r>"},
        KeptXmlCase{"TrailingBlankInMixedContent", "<r v=\"0\">a <b/> </r>", L"r@v", L"1", "<r v=\"1\">a <b/> </r>"},
        KeptXmlCase{"LineBreaksBetweenCdata", "<r v=\"0\"><![CDATA[a]]>\n<![CDATA[b]]>\n</r>", L"r@v", L"1",
                    "<r v=\"1\"><![CDATA[a]]>\n<![CDATA[b]]>\n</r>"},
        KeptXmlCase{"OwnIndentation", "<r v=\"0\">\n\t<a>\n\t\t<b/>\n\t</a>\n</r>\n", L"r/a/b@c", L"2",
                    "<r v=\"0\">\n\t<a>\n\t\t<b c=\"2\"/>\n\t</a>\n</r>\n"},
        KeptXmlCase{"CrLfLineEnds", "<?xml version=\"1.0\"?>\r\n<r v=\"0\">\r\n  <a/>\r\n</r>\r\n", L"r/a", L"t",
                    "<?xml version=\"1.0\"?>\r\n<r v=\"0\">\r\n  <a>t</a>\r\n</r>\r\n"},
        KeptXmlCase{"SingleQuotes", "<r v='0' w='\"'/>", L"r@v", L"it's", "<r v='it&apos;s' w='\"'/>"},
        KeptXmlCase{"EmptyPairStays", "<r v=\"0\"><a></a></r>", L"r@v", L"1", "<r v=\"1\"><a></a></r>"},
        KeptXmlCase{"EntitiesAndReferencesStay", "<r v=\"0\" w=\"&lt;&amp;&#65;&#x42;\">&quot;&apos;&gt;&#x263A;</r>",
                    L"r@v", L"1", "<r v=\"1\" w=\"&lt;&amp;&#65;&#x42;\">&quot;&apos;&gt;&#x263A;</r>"},
        KeptXmlCase{"InternalSubsetWithTextEntity", "<!DOCTYPE r [\n<!ENTITY e \"x\">\n]>\n<r v=\"0\">&e;</r>", L"r@v",
                    L"1", "<!DOCTYPE r [\n<!ENTITY e \"x\">\n]>\n<r v=\"1\">&e;</r>"},
        // Processing instructions anywhere.
        KeptXmlCase{"InstructionsInAndAfterTheRoot", "<!-- c --><?pi a?>\n<r v=\"0\"><?pi b?></r>\n<?pi c?>", L"r@v",
                    L"1", "<!-- c --><?pi a?>\n<r v=\"1\"><?pi b?></r>\n<?pi c?>"},
        // Values: markup and blanks escaped where a parser would read them otherwise.
        KeptXmlCase{"NewAttributeAfterTheOthers", "<r w=\"0\" />", L"r@v", L"a<b&\"c\td", "<r w=\"0\" v=\"a&lt;b&amp;&quot;c&#9;d\" />"},
        KeptXmlCase{"TextIntoEmptyElement", "<r>\n<a x=\"1\"/>\n</r>", L"r/a", L"a]]>b\r",
                    "<r>\n<a x=\"1\">a]]&gt;b&#13;</a>\n</r>"},
        KeptXmlCase{"TextReplacesOnlyLeadingText", "<r>old<!--c-->tail<a/></r>", L"r", L"new",
                    "<r>new<!--c-->tail<a/></r>"},
        // Encodings: a value is written in the document's own, what it cannot hold as references.
        KeptXmlCase{"Latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r v=\"\xE9\"/>", L"r@v",
                    L"\u00e8\u6e38", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r v=\"\xE8&#28216;\"/>"},
        KeptXmlCase{"Gbk", "<?xml version=\"1.0\" encoding=\"GBK\"?><r v=\"\xD3\xCE\">\xCF\xB7</r>", L"r@v",
                    L"\u6e38\u620f", "<?xml version=\"1.0\" encoding=\"GBK\"?><r v=\"\xD3\xCE\xCF\xB7\">\xCF\xB7</r>"},
        KeptXmlCase{"Ascii", "<?xml version='1.0' encoding='US-ASCII'?><r v='0'/>", L"r@v", L"\u00e9",
                    "<?xml version='1.0' encoding='US-ASCII'?><r v='&#233;'/>"},
        KeptXmlCase{"Utf8BeyondTheBasicPlane", "<r v=\"0\"/>", L"r@v", L"\U0001F600", "<r v=\"\xF0\x9F\x98\x80\"/>"},
        // Names are found as the parser reads them in the document's encoding.
        KeptXmlCase{"Latin1Names",
                    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><\xE9t\xE9 \xE9=\"0\"/><\xE9t\xE9 \xE9=\"0\"/></r>",
                    L"r/\u00e9t\u00e9[1]@\u00e9", L"1",
                    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><\xE9t\xE9 \xE9=\"0\"/><\xE9t\xE9 \xE9=\"1\"/></r>"},
        KeptXmlCase{"GbkNames", "<?xml version=\"1.0\" encoding=\"GBK\"?><\xD3\xCE\xCF\xB7 a=\"0\" \xCF\xB7=\"0\"/>",
                    L"\u6e38\u620f@\u620f", L"1",
                    "<?xml version=\"1.0\" encoding=\"GBK\"?><\xD3\xCE\xCF\xB7 a=\"0\" \xCF\xB7=\"1\"/>"},
        // A name that begins another is not that name.
        KeptXmlCase{"NamesSharingTheirStart", "<r><ab v=\"0\"/><a v=\"0\"/><abc v=\"0\"/><a\tv=\"0\"/></r>", L"r/a[1]@v",
                    L"1", "<r><ab v=\"0\"/><a v=\"0\"/><abc v=\"0\"/><a\tv=\"1\"/></r>"}));

TEST_F(ModifyXmlTaskTest, KnownEntitiesAndAmpersandsInCommentsAndCdataAreKept)
{
    // A bare ampersand is legal in a processing instruction, a comment and a CDATA section, so a
    // check for bad references must not look there.
    const std::string before = "<?pi e & f?>\n<!DOCTYPE r>\n<r v=\"0\" w=\"&lt;&amp;&#65;&#x42;\"><!-- a & b -->"
                               "<![CDATA[c & d]]>&quot;&apos;&gt;</r>";
    WriteBytes(doc, before);
    Run({{L"r@v", L"1"}}, doc);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Info] xml_1 ModifyXml Success, Change=1 Error=183"});
    std::string after = before;
    // find returns the first match, which is the attribute of r, and old and new text are both
    // five characters long. The expected bytes are therefore the original with one digit changed.
    after.replace(after.find("v=\"0\""), 5, "v=\"1\"");
    EXPECT_EQ(ReadBytes(doc), after);
}

TEST_F(ModifyXmlTaskTest, ValuesXmlCannotHoldAreRefused)
{
    WriteBytes(doc, kList);
    // A control character, the noncharacter U+FFFF and half a surrogate pair: none of them may
    // appear in XML, not even as a reference, so escaping cannot help. The log names the key and
    // not the value, and each refusal lets the next edit run. The first literal is split so that
    // the b is not read as part of the hex escape.
    Run({{L"list/item@id", L"a\x01" L"b"}, {L"list/item", L"\xFFFF"}, {L"list/item@id", L"\xD800"}}, doc);
    EXPECT_EQ(ReadBytes(doc), kList);
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Error] XML Invalid Value: list/item@id",
                                                     L"[Error] XML Invalid Value: list/item",
                                                     L"[Error] XML Invalid Value: list/item@id",
                                                     L"[Info] xml_1 ModifyXml Success, Change=0 Error=0"}));
}

TEST_F(ModifyXmlTaskTest, WriteRefusedAtTheOpenLeavesTheFileAloneWithoutARestore)
{
    WriteBytes(doc, kList);
    // While this handle is open the task cannot open the file for writing and gets Error=32, a
    // sharing violation. The edit was already applied in memory, hence Change=1, but no byte was
    // written, so there is nothing to restore and no line about it. Releasing the handle comes
    // before the read that checks the bytes.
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
    // The backslash after [12] is absorbed when the folder is put in, so "data" follows the
    // folder's text directly. As the expected text is narrowed character by character, the folder
    // must be plain ASCII.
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
    // The key resolves in kList, so loading and editing succeed and the failure comes from writing
    // 100000 characters to the filled drive. The expected summary stops at "Error=", which leaves
    // the number open.
    Run({{L"list/item", std::wstring(100000, L't')}}, path);
    ExpectRestored(path, kList, L"xml_1", L"[Info] xml_1 ModifyXml Fail, Change=1 Error=");
}

}  // namespace
