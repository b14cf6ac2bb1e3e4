/*
 * Checks the dialog's layout arithmetic, address test and configuration reader with plain numbers
 * and text, without opening a window. The layout functions take sizes and return rectangles, which
 * Corners turns into nested vectors so that a whole layout is compared at once. Table-driven cases
 * cover the button column, the centring of the window and the web address test; the frame, the
 * window buttons and the button limit have tests of their own. The DialogKeys tests write an INI
 * section into a temporary folder and read it back through ReadDialogConfig.
 */
#include "tasks/dialog/KickoffExDlg.h"
#include "tasks/dialog/LauncherDialog.h"

#include "CaseNames.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// RECT has no equality operator, so rectangles are compared as vectors of four numbers in the
// order left, top, right, bottom. Google Test can also print these when a comparison fails.
std::vector<std::vector<LONG>> Corners(const std::vector<RECT>& rects)
{
    std::vector<std::vector<LONG>> corners;
    for (const RECT& r : rects) {
        corners.push_back({r.left, r.top, r.right, r.bottom});
    }
    return corners;
}

// The window is cx by cy; expected holds one rectangle per entry of sizes, in the same order.
struct ColumnCase {
    std::string name;
    int cx;
    int cy;
    std::vector<SIZE> sizes;
    std::vector<std::vector<LONG>> expected;
};
KICKOFF_CASE_NAME(ColumnCase, name)

class ButtonColumn : public testing::TestWithParam<ColumnCase> {};

// The expected tops follow from counting a gap of 10 after every button, the last included. For
// three buttons of 40 in a height of 300 that is (300 - 3 * 50) / 2 = 75, five above the true
// centre of 80. The left side is (400 - 160) / 2 = 120, worked out for each button from its own
// width.
TEST_P(ButtonColumn, IsCentredAcrossAndStartsFivePixelsAboveTheMiddle)
{
    EXPECT_EQ(Corners(PlaceButtonColumn(GetParam().cx, GetParam().cy, GetParam().sizes)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, ButtonColumn,
    testing::Values(
        ColumnCase{"three_of_40_in_400x300",
                   400,
                   300,
                   {{160, 40}, {160, 40}, {160, 40}},
                   {{120, 75, 280, 115}, {120, 125, 280, 165}, {120, 175, 280, 215}}},
        ColumnCase{"odd_sizes_round_toward_zero", 101, 51, {{20, 10}, {21, 10}}, {{40, 5, 60, 15}, {40, 25, 61, 35}}},
        // Taller than the window: the column starts above it, rounded toward zero (-7, not -8).
        ColumnCase{"taller_than_the_window", 10, 10, {{30, 15}}, {{-10, -7, 20, 8}}},
        ColumnCase{"none", 400, 300, {}, {}}));

TEST(WindowButtons, CloseEndsOnePixelFromTheRightAndTheOthersTouchIt)
{
    // Close and minimise, no maximise: no gap where it would be.
    EXPECT_EQ(Corners(PlaceWindowButtons(400, {{30, 30}, {30, 30}})),
              (std::vector<std::vector<LONG>>{{369, 0, 399, 30}, {339, 0, 369, 30}}));
    // With different widths each button ends where the one before it begins: 399 - 20 = 379, 379 -
    // 25 = 354, 354 - 30 = 324.
    EXPECT_EQ(Corners(PlaceWindowButtons(400, {{20, 18}, {25, 18}, {30, 18}})),
              (std::vector<std::vector<LONG>>{{379, 0, 399, 18}, {354, 0, 379, 18}, {324, 0, 354, 18}}));
}

TEST(FramePieces, MissingPiecesCountAsNothing)
{
    std::array<SIZE, kFramePieces> sizes{};
    // Only the thickness of an edge piece shows in its place: this one is 1 wide but gets
    // stretched to 400, and piece 3 is 1 high but stretched to 300.
    sizes[1] = {1, 6};
    sizes[3] = {6, 1};
    sizes[7] = {8, 8};
    const std::array<RECT, kFramePieces> places = PlaceFramePieces(400, 300, sizes);
    // Without corners 0 and 2 the top edge spans the whole width from x 0.
    EXPECT_EQ(Corners({places[1]}), (std::vector<std::vector<LONG>>{{0, 0, 400, 6}}));
    // Without corners 0 and 5 the left edge runs from y 0 to cy.
    EXPECT_EQ(Corners({places[3]}), (std::vector<std::vector<LONG>>{{0, 0, 6, 300}}));
    // Right and bottom pieces end one pixel short of the edges.
    EXPECT_EQ(Corners({places[7]}), (std::vector<std::vector<LONG>>{{391, 291, 399, 299}}));
}

// The pieces are numbered row by row: 0 to 2 along the top, 3 and 4 at the sides, 5 to 7 along the
// bottom. The top edge ends at 100 - 6 = 94 while the right corner starts at 100 - 1 - 6 = 93, so
// they share one column of pixels.
TEST(FramePieces, EdgesRunBetweenTheCorners)
{
    std::array<SIZE, kFramePieces> sizes{};
    for (SIZE& size : sizes) {
        size = {6, 6};
    }
    const std::array<RECT, kFramePieces> places = PlaceFramePieces(100, 80, sizes);
    EXPECT_EQ(Corners({places.begin(), places.end()}),
              (std::vector<std::vector<LONG>>{{0, 0, 6, 6},
                                              {6, 0, 94, 6},
                                              {93, 0, 99, 6},
                                              {0, 6, 6, 74},
                                              {93, 6, 99, 74},
                                              {0, 73, 6, 79},
                                              {6, 73, 94, 79},
                                              {93, 73, 99, 79}}));
}

struct CentreCase {
    std::string name;
    SIZE size;
    RECT centreOn;
    RECT work;
    POINT expected;
};
KICKOFF_CASE_NAME(CentreCase, name)

class Centring : public testing::TestWithParam<CentreCase> {};

// Halves are taken before subtracting: a width of 401 gives 512 - 200 = 312, where (1024 - 401) /
// 2 would give 311. Near the right edge the centre is 960, and 960 - 200 = 760 is pulled back to
// 1024 - 400 = 624. For a window larger than the area the left and top limits win.
TEST_P(Centring, CentresThenKeepsTheWindowInsideTheWorkArea)
{
    const POINT origin = CentredOrigin(GetParam().size, GetParam().centreOn, GetParam().work);
    EXPECT_EQ(origin.x, GetParam().expected.x);
    EXPECT_EQ(origin.y, GetParam().expected.y);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, Centring,
    testing::Values(CentreCase{"work_area", {400, 300}, {0, 0, 1024, 738}, {0, 0, 1024, 738}, {312, 219}},
                    CentreCase{"odd_size", {401, 301}, {0, 0, 1024, 738}, {0, 0, 1024, 738}, {312, 219}},
                    CentreCase{"owner_near_the_right_edge", {400, 300}, {900, 100, 1020, 200}, {0, 0, 1024, 738},
                               {624, 0}},
                    CentreCase{"larger_than_the_area_shows_its_top_left", {1200, 900}, {0, 0, 1024, 738},
                               {0, 0, 1024, 738}, {0, 0}}));

TEST(ButtonsThatFit, FollowTheColumnsRoom)
{
    EXPECT_EQ(ButtonsThatFit(300, 40), 6);   // 6 * 50 = 300: the column just fills it
    EXPECT_EQ(ButtonsThatFit(299, 40), 5);
    // The division alone would give 4096 / 11 = 372; the result stops at the cap.
    EXPECT_EQ(ButtonsThatFit(4096, 1), kMaxDialogButtons);
    EXPECT_EQ(ButtonsThatFit(0, 40), 0);
}

struct AddressCase {
    std::wstring exe;
    bool web;
};
KICKOFF_CASE_NAME(AddressCase, exe)

class WebAddress : public testing::TestWithParam<AddressCase> {};

// The first four characters decide, compared with case: a bare http counts, while a letter before
// it does not.
TEST_P(WebAddress, OnlyALowerCaseHttpPrefixCounts)
{
    EXPECT_EQ(IsWebAddress(GetParam().exe), GetParam().web);
}

INSTANTIATE_TEST_SUITE_P(Actions, WebAddress,
                         testing::Values(AddressCase{L"http://example.com/", true},
                                         AddressCase{L"https://example.com/", true}, AddressCase{L"http", true},
                                         AddressCase{L"HTTP://example.com/", false},
                                         AddressCase{L"Http://example.com/", false},
                                         AddressCase{L"xhttp://example.com/", false},
                                         AddressCase{L"htt", false}, AddressCase{L"", false},
                                         AddressCase{L"[1204]\\http.exe", false}));

class DialogKeys : public testing::Test {
protected:
    void Write(const std::wstring& section)
    {
        WriteUtf16(ini, L"[dlg_1]\r\n" + section);
    }
    TempDir dir;
    // Must stay below dir, because members are initialised in the order they are declared and this
    // one uses dir.
    std::wstring ini = dir / L"gconfig.ini";
};

// Button 1 has no close key and gets 1, button 2 has no caption and gets an empty one, and button
// 3 lies beyond the count and is ignored. The two spaces inside the parameter must survive.
TEST_F(DialogKeys, ReadsButtonsOneToCountWithTheirDefaults)
{
    Write(L"dlgCaption=游戏 Launcher\r\nbtnCount=2\r\nbtn1Caption=Play\r\nbtn1Exe=[1204]\\game.exe\r\n"
          L"btn1Param=-window  -x\r\nbtn2Exe=http://example.com\r\nbtn2CloseDlg=0\r\nbtn3Caption=never\r\n");
    const DialogConfig config = ReadDialogConfig(ini, L"dlg_1");
    EXPECT_EQ(config.title, L"游戏 Launcher");
    ASSERT_EQ(config.buttons.size(), 2u);
    EXPECT_EQ(config.buttons[0].caption, L"Play");
    EXPECT_EQ(config.buttons[0].exe, L"[1204]\\game.exe");
    EXPECT_EQ(config.buttons[0].param, L"-window  -x");
    EXPECT_EQ(config.buttons[0].closeDlg, 1);
    EXPECT_EQ(config.buttons[1].caption, L"");
    EXPECT_EQ(config.buttons[1].closeDlg, 0);
}

TEST_F(DialogKeys, CountsBelowOneReadNoButtonAndAHugeCountIsCapped)
{
    for (const wchar_t* count : {L"0", L"-3", L"abc"}) {
        // A caption for button 1 is present, so an empty list can only come from the count.
        Write(std::wstring(L"btnCount=") + count + L"\r\nbtn1Caption=x\r\n");
        EXPECT_TRUE(ReadDialogConfig(ini, L"dlg_1").buttons.empty()) << Narrow(count);
    }
    // No key of any button is written, yet entries are made up to the cap: the count alone sets
    // their number.
    Write(L"btnCount=2000000000\r\n");
    EXPECT_EQ(ReadDialogConfig(ini, L"dlg_1").buttons.size(), static_cast<std::size_t>(kMaxDialogButtons));
}

}  // namespace
