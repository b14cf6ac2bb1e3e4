/*
 * Paints one windowless button and requests a repaint when its state changes. SetState stores the
 * state and passes the button's rectangle to the observer; Draw picks the picture for the stored
 * state and puts the caption on top. That picture is either an image indexed by state or a frame
 * cut from a single strip by the state offsets.
 */
#include "tasks/dialog/ImageButton.h"

#include "base/Handles.h"

namespace kickoff {

// A strip 100 high gives frames of 33 rows starting at 0, 33 and 66; row 99 belongs to none.
std::vector<StateOffset> StripStateOffsets(int stripHeight)
{
    const int frame = StripFrameHeight(stripHeight);
    return {{kButtonNormal, 0, 0}, {kButtonHover, 0, frame}, {kButtonPressed, 0, 2 * frame}};
}

CImageButton::CImageButton(HWND parentWnd, std::int32_t commandId, RECT rect, std::wstring caption,
                           CDrawObserver* drawObserver, std::vector<std::shared_ptr<const SkinImage>> images,
                           std::vector<StateOffset> stateOffsets)
    : parentWnd_(parentWnd),
      commandId_(commandId),
      rect_(rect),
      caption_(std::move(caption)),
      drawObserver_(drawObserver),
      images_(std::move(images)),
      stateOffsets_(std::move(stateOffsets))
{
}

void CImageButton::SetState(std::int32_t state)
{
    if (state == buttonState_) {
        return;
    }
    // Stored before the observer is called, so a redraw from inside the callback already sees the
    // new state.
    buttonState_ = state;
    if (drawObserver_ != nullptr) {
        drawObserver_->RedrawButton(*this, rect_);
    }
}

void CImageButton::Draw(HDC dc, const RECT& paintRect) const
{
    RECT overlap{};
    if (!IntersectRect(&overlap, &rect_, &paintRect)) {
        return;
    }
    const SkinImage* image = nullptr;
    // A state without its own image uses the first one, which is how a lone strip serves hover and
    // pressed.
    if (buttonState_ >= 0 && static_cast<std::size_t>(buttonState_) < images_.size() && images_[buttonState_]) {
        image = images_[buttonState_].get();
    } else if (!images_.empty()) {
        image = images_.front().get();
    }
    if (image != nullptr) {
        if (images_.size() >= 2 || stateOffsets_.empty()) {
            (void)image->Draw(dc, rect_);
        } else {
            const StateOffset* chosen = nullptr;
            for (const StateOffset& offset : stateOffsets_) {
                if (offset.state == buttonState_) {
                    chosen = &offset;
                    break;
                }
            }
            // A state with no offset shows the Normal frame, or the strip's top-left corner when
            // that is missing too.
            for (const StateOffset& offset : stateOffsets_) {
                if (chosen == nullptr && offset.state == kButtonNormal) {
                    chosen = &offset;
                }
            }
            const int x = chosen != nullptr ? chosen->x : 0;
            const int y = chosen != nullptr ? chosen->y : 0;
            // The source takes the button's size, so rect_ must match one frame: a 30 by 20
            // button, pressed, reads rows 40 to 59 of a 60-high strip.
            const RECT source{x, y, x + (rect_.right - rect_.left), y + (rect_.bottom - rect_.top)};
            (void)image->Draw(dc, rect_, source);
        }
    }
    if (caption_.empty()) {
        return;
    }
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    if (!font_) {
        font_.reset(CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_OUTLINE_PRECIS,
                                CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, VARIABLE_PITCH, L"Microsoft YaHei"));
    }
    const HFONT font = font_.get();
    HGDIOBJ previousFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetTextColor(dc, RGB(0, 0, 0));
    RECT textRect = rect_;
    DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &textRect,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (font != nullptr) {
        // The font leaves the device context, which may outlive it.
        SelectObject(dc, previousFont);
    }
    if (previousMode != 0) {
        SetBkMode(dc, previousMode);
    }
}

}  // namespace kickoff
