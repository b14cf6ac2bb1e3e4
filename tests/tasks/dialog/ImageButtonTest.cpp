/*
 * Checks how an image button picks a frame from a vertical strip, when it asks for a redraw, and
 * what it paints. The strips are built in memory with a different blue value per frame, so one
 * byte read back from a white canvas tells which frame was drawn, or that nothing was. Redraw
 * requests go to an observer that only records them, so state changes are tested apart from
 * painting. No window is needed: the buttons get a null one and draw into a memory device context.
 */
#include "tasks/dialog/ImageButton.h"

#include "CaseNames.h"
#include "base/Handles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kickoff;
using namespace kickoff::test;

namespace {

class RecordingObserver final : public CImageButton::CDrawObserver {
public:
    void RedrawButton(CImageButton& /*button*/, const RECT& rect) override { requests.push_back(rect); }
    std::vector<RECT> requests;
};

// A 24-bit strip whose three frames are filled with the blue values 10, 20 and 30, and its
// last row (the remainder of a height not divisible by 3) with 99.
std::unique_ptr<SkinImage> ColouredStrip(int width, int height)
{
    auto strip = SkinImage::Create(width, height, 24, false);
    const int frame = StripFrameHeight(height);
    for (int y = 0; y < height; ++y) {
        // For a height of 100 the frame is 33: rows 0 to 32 get 10, 33 to 65 get 20, 66 to 98 get
        // 30, and row 99 gets 99.
        const std::uint8_t blue = y < frame ? 10 : y < 2 * frame ? 20 : y < 3 * frame ? 30 : 99;
        for (int x = 0; x < width; ++x) {
            // Rows are stepped by stride, not by width * 3, because the rows of a 24-bit bitmap
            // are padded to whole words.
            std::uint8_t* p = strip->pixels() + y * strip->stride() + x * 3;
            p[0] = blue;
            p[1] = 0;
            p[2] = 0;
        }
    }
    return strip;
}

// A 32-bit white canvas selected into a memory device context.
struct Canvas {
    Canvas(int width, int height) : image(SkinImage::Create(width, height, 32, false)), dc(CreateCompatibleDC(nullptr))
    {
        std::memset(image->pixels(), 0xFF, image->stride() * height);
        previous = SelectObject(dc.get(), image->bitmap());
    }
    // A bitmap should not be destroyed while it is selected into a device context, so the previous
    // one goes back first; the members are destroyed after this body.
    ~Canvas() { SelectObject(dc.get(), previous); }
    int Blue(int x, int y)
    {
        // GDI may still hold drawing calls in its batch; without the flush the memory could be
        // read before they are carried out.
        GdiFlush();
        return image->pixels()[y * image->stride() + x * 4];
    }
    std::unique_ptr<SkinImage> image;
    UniqueDC dc;
    HGDIOBJ previous = nullptr;
};

// The button sits at (5, 5) and is as wide as the strip, 20, and one frame high. A strip of 100
// rows gives the rectangle 5, 5, 25, 38, which leaves white canvas around it to check.
std::unique_ptr<CImageButton> MakeButton(int stripHeight, RecordingObserver* observer, std::wstring caption = L"")
{
    std::vector<std::shared_ptr<const SkinImage>> images;
    images.push_back(ColouredStrip(20, stripHeight));
    return std::make_unique<CImageButton>(nullptr, 1000, RECT{5, 5, 25, 5 + StripFrameHeight(stripHeight)},
                                          std::move(caption), observer, std::move(images),
                                          StripStateOffsets(stripHeight));
}

TEST(StripFrames, AHundredPixelStripHasFramesOf33At0And33And66)
{
    EXPECT_EQ(StripFrameHeight(100), 33);
    const std::vector<StateOffset> offsets = StripStateOffsets(100);
    ASSERT_EQ(offsets.size(), 3u);
    EXPECT_EQ(offsets[0].y, 0);
    EXPECT_EQ(offsets[1].y, 33);
    EXPECT_EQ(offsets[2].y, 66);
    for (const StateOffset& offset : offsets) {
        EXPECT_EQ(offset.x, 0);
    }
    // Fewer than three rows leave no row per frame.
    EXPECT_EQ(StripFrameHeight(2), 0);
}

// A new button is already Normal, so setting Normal asks for nothing, and the second Hover adds
// nothing to the first. The bottom of 15 is the top of 5 plus a frame of 30 / 3.
TEST(ImageButton, OnlyAChangeOfStateAsksForARedrawOfItsRectangle)
{
    RecordingObserver observer;
    auto button = MakeButton(30, &observer);
    button->SetState(kButtonNormal);
    EXPECT_TRUE(observer.requests.empty());
    button->SetState(kButtonHover);
    button->SetState(kButtonHover);
    button->SetState(kButtonPressed);
    ASSERT_EQ(observer.requests.size(), 2u);
    EXPECT_EQ(observer.requests[0].left, 5);
    EXPECT_EQ(observer.requests[0].bottom, 15);
    EXPECT_EQ(button->state(), kButtonPressed);
}

struct StateCase {
    std::string name;
    std::int32_t state;
    int blue;
};
KICKOFF_CASE_NAME(StateCase, name)

class ButtonFrame : public testing::TestWithParam<StateCase> {};

TEST_P(ButtonFrame, DrawsTheFrameOfItsStateAndNeverTheRemainderRow)
{
    // A strip of 100 rows: frames of 33, the 100th row is never shown.
    auto button = MakeButton(100, nullptr);
    // There is no observer here, so a change of state must also work without one.
    button->SetState(GetParam().state);
    Canvas canvas(40, 50);
    button->Draw(canvas.dc.get(), RECT{0, 0, 40, 50});
    EXPECT_EQ(canvas.Blue(5, 5), GetParam().blue);
    EXPECT_EQ(canvas.Blue(24, 37), GetParam().blue);  // the frame's last row
    EXPECT_EQ(canvas.Blue(24, 38), 255);              // below the button: untouched
    EXPECT_EQ(canvas.Blue(4, 5), 255);
}

INSTANTIATE_TEST_SUITE_P(States, ButtonFrame,
                         testing::Values(StateCase{"normal", kButtonNormal, 10}, StateCase{"hover", kButtonHover, 20},
                                         StateCase{"pressed", kButtonPressed, 30},
                                         // A state without an offset draws the Normal frame.
                                         StateCase{"unknown_state", 7, 10}));

TEST(ImageButton, APaintAreaThatMissesTheButtonLeavesItUntouched)
{
    auto button = MakeButton(30, nullptr, L"Play");
    Canvas canvas(40, 40);
    button->Draw(canvas.dc.get(), RECT{25, 0, 40, 40});  // right and bottom are exclusive
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            // An assertion, so that a failure stops at the first wrong pixel instead of reporting
            // up to 1600.
            ASSERT_EQ(canvas.Blue(x, y), 255) << x << "," << y;
        }
    }
}

// The frames have blue values of 10 to 30 and the canvas has 255, so a blue of 0 can only come
// from the caption. The caption is made far too long for the button, so that text not cut at the
// edge would show up at x 120 or beyond.
TEST(ImageButton, CaptionIsDrawnInBlackInsideTheButtonOnly)
{
    std::vector<std::shared_ptr<const SkinImage>> images;
    images.push_back(ColouredStrip(120, 90));
    CImageButton button(nullptr, 1000, RECT{0, 0, 120, 30}, L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", nullptr,
                        std::move(images), StripStateOffsets(90));
    Canvas canvas(160, 40);
    button.Draw(canvas.dc.get(), RECT{0, 0, 160, 40});
    int black = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 160; ++x) {
            if (canvas.Blue(x, y) == 0) {
                ASSERT_LT(x, 120) << "text past the button's right edge at " << x << "," << y;
                ++black;
            }
        }
    }
    // Without this the test would also pass if no text were drawn at all.
    EXPECT_GT(black, 0);
}

}  // namespace
