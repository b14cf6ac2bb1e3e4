#pragma once
// The launcher dialog seen from outside its process: found among the windows of a run,
// captured pixel by pixel, and clicked with real mouse input.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kickoff::test {

// The first visible dialog-class window of the process that is not a message box; null when
// none appears within the timeout.
[[nodiscard]] HWND FindDialogWindow(DWORD processId, std::chrono::milliseconds timeout);

// What a window shows, copied from its device context.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first

    [[nodiscard]] std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
[[nodiscard]] Capture CaptureWindow(HWND window);

[[nodiscard]] constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

// Moves the cursor to client point (x, y) of the window with SendInput.
void MoveMouseTo(HWND window, int x, int y);
// Presses or releases the left button where the cursor is, with SendInput.
void PressLeft();
void ReleaseLeft();
// MoveMouseTo, then a full left click.
void ClickAt(HWND window, int x, int y);

// Polls `condition` every 20 ms until it holds or the timeout passes; its last result.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return condition();
        }
        Sleep(20);
    }
    return true;
}

}  // namespace kickoff::test
