#pragma once
// The launcher dialog's windowless button: a rectangle in the dialog's client area, a state,
// an image strip with one frame per state and an optional caption. The dialog lays it out,
// paints it and feeds it the mouse.

#include "base/Handles.h"
#include "tasks/dialog/SkinImage.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kickoff {

enum ButtonState : std::int32_t {
    kButtonNormal = 0,
    kButtonHover = 1,
    kButtonPressed = 2,
};

// Where the frame of one state begins inside a strip.
struct StateOffset {
    std::int32_t state;
    std::int32_t x;
    std::int32_t y;
};

// A strip holds the Normal, Hover and Pressed frames stacked top to bottom; each is a third
// of the strip's height (a remainder row is never shown).
[[nodiscard]] constexpr int StripFrameHeight(int stripHeight) noexcept
{
    return stripHeight / 3;
}
[[nodiscard]] std::vector<StateOffset> StripStateOffsets(int stripHeight);

class CImageButton {
public:
    // Asked to draw a button's rectangle again when its state changes.
    class CDrawObserver {
    public:
        virtual void RedrawButton(CImageButton& button, const RECT& rect) = 0;

    protected:
        ~CDrawObserver() = default;
    };

    // The images may be shared with other buttons (the configured buttons draw one strip).
    CImageButton(HWND parentWnd, std::int32_t commandId, RECT rect, std::wstring caption, CDrawObserver* drawObserver,
                 std::vector<std::shared_ptr<const SkinImage>> images, std::vector<StateOffset> stateOffsets);

    void SetState(std::int32_t state);
    void Draw(HDC dc, const RECT& paintRect) const;

    [[nodiscard]] HWND parentWnd() const noexcept { return parentWnd_; }
    [[nodiscard]] std::int32_t commandId() const noexcept { return commandId_; }
    [[nodiscard]] const RECT& rect() const noexcept { return rect_; }
    void setRect(const RECT& rect) noexcept { rect_ = rect; }
    [[nodiscard]] const std::wstring& caption() const noexcept { return caption_; }
    [[nodiscard]] std::int32_t state() const noexcept { return buttonState_; }

private:
    HWND parentWnd_;
    std::int32_t commandId_;
    RECT rect_;
    std::wstring caption_;
    std::int32_t buttonState_ = kButtonNormal;
    CDrawObserver* drawObserver_;
    std::vector<std::shared_ptr<const SkinImage>> images_;
    std::vector<StateOffset> stateOffsets_;
    // The caption's font, made by the first paint and kept for the next ones.
    mutable UniqueFont font_;
};

}  // namespace kickoff
