// The keys the INI, JSON and XML edit tasks read from their sections.
#include "tasks/documents/ModifyIniTask.h"
#include "tasks/documents/ModifyJsonTask.h"
#include "tasks/documents/ModifyXmlTask.h"

#include "TaskKeys.h"

#include <gtest/gtest.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

using DocumentTaskKeysTest = TaskKeysTest;

TEST_F(DocumentTaskKeysTest, DefaultsWithoutKeys)
{
    auto ini = Make<ModifyIniTask>(8, L"ini_8", L"");
    EXPECT_TRUE(ini->settings.edits.empty());
    EXPECT_EQ(ini->wait, 1);

    auto json = Make<ModifyJsonTask>(10, L"json_10", L"");
    EXPECT_EQ(json->settings.src, L"");
    EXPECT_TRUE(json->settings.edits.empty());
    EXPECT_EQ(json->wait, 1);
}

TEST_F(DocumentTaskKeysTest, IniEditsComeFromSkvKeysInNumberOrderUntrimmedUpTo199)
{
    auto ini = Make<ModifyIniTask>(1, L"ini_1", L"src= C:\\a.ini \r\nskv3=S$k=3\r\nskv1=S$k=1\r\nskv200=never\r\n"
                                                L"skv199=\" last \"\r\nskv2=\r\nskv0=zero\r\n");
    EXPECT_EQ(ini->settings.src, L"C:\\a.ini");
    EXPECT_EQ(ini->settings.edits, (std::vector<std::wstring>{L"S$k=1", L"S$k=3", L" last "}));
}

// Only the keys the section sets are read, but as the profile functions find them: in any
// letter case, the first of a key given twice, not a number written another way.
TEST_F(DocumentTaskKeysTest, IniSkvKeysAreFoundAsTheProfileFunctionsFindThem)
{
    auto ini = Make<ModifyIniTask>(1, L"ini_1", L"SKV2=S$k=2\r\nSkv10=S$k=10\r\nskv010=S$k=padded\r\nskv7=S$k=7\r\n"
                                                L"skv7=S$k=again\r\nskv 8=S$k=blank\r\n");
    EXPECT_EQ(ini->settings.edits, (std::vector<std::wstring>{L"S$k=2", L"S$k=7", L"S$k=10"}));
    EXPECT_EQ(ini->settings.editNumbers, (std::vector<std::int32_t>{2, 7, 10}));
}

TEST_F(DocumentTaskKeysTest, DocumentSectionsTakeTheFirstExactSrcLine)
{
    auto json = Make<ModifyJsonTask>(1, L"json_1", L"SRC=C:\\a.json\r\nnet.port=8080\r\n");
    EXPECT_EQ(json->settings.src, L"");
    EXPECT_EQ(json->settings.edits, (KeyValuePairs{{L"SRC", L"C:\\a.json"}, {L"net.port", L"8080"}}));

    auto xml = Make<ModifyXmlTask>(2, L"xml_2", L"a@b=1\r\nsrc= C:\\first.xml \r\nsrc=C:\\second.xml\r\n");
    EXPECT_EQ(xml->settings.src, L"C:\\first.xml");
    EXPECT_EQ(xml->settings.edits, (KeyValuePairs{{L"a@b", L"1"}, {L"src", L"C:\\second.xml"}}));
}

}  // namespace
