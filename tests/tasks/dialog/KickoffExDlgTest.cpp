// The launcher dialog draws the images the skin check before it decoded: none of them is
// decoded again.
#include "tasks/dialog/KickoffExDlg.h"

#include "DialogWindows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <thread>

using namespace kickoff;
using namespace kickoff::test;
using namespace std::chrono_literals;

namespace {

// A 24-bit image of one colour.
std::unique_ptr<SkinImage> Filled(int width, int height, std::uint32_t rgb)
{
    std::unique_ptr<SkinImage> image = SkinImage::Create(width, height, 24, false);
    for (int y = 0; image && y < height; ++y) {
        std::uint8_t* row = image->pixels() + y * image->stride();
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(rgb & 0xFF);
            row[3 * x + 1] = static_cast<std::uint8_t>((rgb >> 8) & 0xFF);
            row[3 * x + 2] = static_cast<std::uint8_t>(rgb >> 16);
        }
    }
    return image;
}

TEST(KickoffExDlgTest, DrawsTheStripAndBackgroundHandedToItWithoutASkinPackage)
{
    // This test program opens no skin package: a strip or background the dialog decoded for
    // itself would be missing.
    constexpr std::uint32_t kBackground = Rgb(30, 140, 70);
    constexpr std::uint32_t kStrip = Rgb(200, 180, 20);
    DialogConfig config;
    config.buttons = {ButtonConfig{L"", L"none.exe", L"", 1}, ButtonConfig{L"", L"none.exe", L"", 1}};
    CKickoffExDlg dialog(config, DialogSkin{Filled(80, 90, kStrip), Filled(240, 160, kBackground)});

    Capture shown;
    std::thread watcher([&] {
        const HWND window = FindDialogWindow(GetCurrentProcessId(), 30s);
        if (window == nullptr) {
            return;
        }
        (void)WaitFor([&] { return CaptureWindow(window).at(20, 20) == kBackground; }, 10s);
        shown = CaptureWindow(window);
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    });
    const INT_PTR result = dialog.DoModal(nullptr);
    watcher.join();

    EXPECT_EQ(result, kDialogClosed);
    ASSERT_EQ(shown.width, 240);
    ASSERT_EQ(shown.height, 160);
    EXPECT_EQ(shown.at(20, 20), kBackground);
    // Two buttons of 80 x 30, 10 apart: (160 - 20 - 60) / 2 = 40, so tops 40 and 80, left 80.
    for (int top : {40, 80}) {
        EXPECT_EQ(shown.at(80, top), kStrip) << top;
        EXPECT_EQ(shown.at(159, top + 29), kStrip) << top;
        EXPECT_EQ(shown.at(120, top - 1), kBackground) << top;
    }
}

}  // namespace
