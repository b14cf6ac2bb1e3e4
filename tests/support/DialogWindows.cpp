/*
 * Finds a dialog by polling, copies its pixels through GDI and drives it with system-wide mouse
 * input. The button functions act wherever the cursor is, so MoveMouseTo has to come first, as in
 * ClickAt. The short sleep after each input gives the target time to handle it before the test
 * looks at the result.
 */
#include "DialogWindows.h"

#include "KickoffRun.h"
#include "base/Handles.h"
#include "base/ScopeExit.h"

namespace kickoff::test {

namespace {

void SendMouse(DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
}

}  // namespace

HWND FindDialogWindow(DWORD processId, std::chrono::milliseconds timeout)
{
    HWND found = nullptr;
    (void)WaitFor(
        [&] {
            const HWND dialog = FindProcessDialog(processId, false);
            found = dialog;
            return found != nullptr;
        },
        timeout);
    return found;
}

Capture CaptureWindow(HWND window)
{
    // This is the whole window with its frame, so capture points count from the outer corner,
    // while MoveMouseTo counts from the client area. For a window that is gone the rectangle stays
    // zero and the capture comes back empty.
    RECT rect{};
    GetWindowRect(window, &rect);
    Capture capture;
    capture.width = rect.right - rect.left;
    capture.height = rect.bottom - rect.top;
    if (capture.width <= 0 || capture.height <= 0) {
        return Capture{};
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = capture.width;
    // A negative height puts the top row first, which Capture::at relies on. Rows of 32-bit pixels
    // have no padding, so the bits can be copied in one piece.
    info.bmiHeader.biHeight = -capture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC windowDC = GetWindowDC(window);
    // GetWindowDC's context goes back with ReleaseDC to the same window (WindowDC is GetDC's).
    const auto releaseWindowDC = ScopeExit([window, windowDC] { ReleaseDC(window, windowDC); });
    const UniqueDC memory(CreateCompatibleDC(windowDC));
    const UniqueBitmap bitmap(CreateDIBSection(windowDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!memory || !bitmap || bits == nullptr) {
        return Capture{};
    }
    // The old bitmap is put back at the end, because a bitmap must not be deleted while it is
    // selected into a context.
    const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, capture.width, capture.height, windowDC, 0, 0, SRCCOPY);
    // GDI may still hold the copy in its batch; the bits may be read only after the flush.
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    capture.pixels.assign(pixels, pixels + static_cast<std::size_t>(capture.width) * capture.height);
    for (std::uint32_t& pixel : capture.pixels) {
        // The top byte is undefined in this format. Clearing it makes pixels comparable with Rgb:
        // 0xFF112233 becomes 0x00112233.
        pixel &= 0x00FFFFFF;
    }
    SelectObject(memory.get(), previous);
    return capture;
}

void MoveMouseTo(HWND window, int x, int y)
{
    POINT point{x, y};
    ClientToScreen(window, &point);
    SetCursorPos(point.x, point.y);
    // A move event of its own, so that the window under the cursor hears of it.
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute input spans the primary screen in 65536 steps, and the division rounds down. At a
    // width of 1366, x = 100 gives 4797, which maps back to 99.99, pixel 99; with the 1 added,
    // 4798 maps to pixel 100.
    input.mi.dx = static_cast<LONG>(point.x * 65536 / GetSystemMetrics(SM_CXSCREEN)) + 1;
    input.mi.dy = static_cast<LONG>(point.y * 65536 / GetSystemMetrics(SM_CYSCREEN)) + 1;
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(input));
    Sleep(50);
}

void PressLeft()
{
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Sleep(50);
}

void ReleaseLeft()
{
    SendMouse(MOUSEEVENTF_LEFTUP);
    Sleep(50);
}

void ClickAt(HWND window, int x, int y)
{
    MoveMouseTo(window, x, y);
    PressLeft();
    ReleaseLeft();
}

}  // namespace kickoff::test
