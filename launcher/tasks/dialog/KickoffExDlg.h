#pragma once
// The launcher dialog's window: borderless and skinned from dialog template 102, drawn from
// a back buffer, with rounded corners, draggable anywhere outside its buttons, and driving
// the windowless image buttons.

#include "base/Handles.h"
#include "tasks/dialog/ImageButton.h"
#include "tasks/dialog/LauncherDialog.h"
#include "tasks/dialog/SkinImage.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kickoff {

// Command ids of the window's own buttons; 2 is the dialog's cancel (Esc, system close).
constexpr std::int32_t kMinimiseCommand = 8;
constexpr std::int32_t kMaximiseCommand = 9;
constexpr std::int32_t kCloseCommand = 20;
// The dialog's result when it is closed rather than ended by a button.
constexpr INT_PTR kDialogClosed = 8;
constexpr int kFramePieces = 8;
// Vertical distance between configured buttons.
constexpr int kButtonGap = 10;

// Places the window buttons right to left along the top edge, the rightmost ending one pixel
// from the right edge, each touching the next. `sizes` are ordered right to left.
[[nodiscard]] std::vector<RECT> PlaceWindowButtons(int cx, const std::vector<SIZE>& sizes);
// Places the configured buttons in a column centred horizontally, kButtonGap apart, starting
// at (cy - kButtonGap * n - total height) / 2.
[[nodiscard]] std::vector<RECT> PlaceButtonColumn(int cx, int cy, const std::vector<SIZE>& sizes);
// Where the eight frame pieces go in a cx x cy client area; a missing piece has size 0 x 0.
[[nodiscard]] std::array<RECT, kFramePieces> PlaceFramePieces(int cx, int cy,
                                                             const std::array<SIZE, kFramePieces>& sizes);
// The top-left corner of a window of `size` centred on `centreOn` and kept inside `workArea`.
[[nodiscard]] POINT CentredOrigin(SIZE size, const RECT& centreOn, const RECT& workArea);

// The images the skin check before the dialog decoded, handed to the dialog so that they are
// not decoded again: the button strip, which every configured button draws, and the
// background.
struct DialogSkin {
    std::shared_ptr<const SkinImage> buttonStrip;
    std::unique_ptr<SkinImage> background;
};

class CKickoffExDlg final : public CImageButton::CDrawObserver {
public:
    CKickoffExDlg(const DialogConfig& config, DialogSkin skin)
        : config_(&config), buttonStrip_(std::move(skin.buttonStrip)), background_(std::move(skin.background))
    {
    }
    ~CKickoffExDlg();
    CKickoffExDlg(const CKickoffExDlg&) = delete;
    CKickoffExDlg& operator=(const CKickoffExDlg&) = delete;

    // Runs the dialog modally from template 102 of the program; DialogBoxParamW's result.
    INT_PTR DoModal(HWND owner);

    void RedrawButton(CImageButton& button, const RECT& rect) override;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    void OnInitDialog();
    void Layout(int cx, int cy);
    void RebuildBackBuffer();
    void OnPaint();
    void OnCommand(int id);
    LRESULT MouseInput(UINT message, LPARAM lParam);
    void RunButtonAction(int id);
    void AddButton(std::int32_t commandId, std::shared_ptr<const SkinImage> strip, const std::wstring& caption);
    void ReleaseAll() noexcept;

    HWND window_ = nullptr;
    SIZE clientSize_{0, 0};
    UniqueDC backDC_;
    UniqueBitmap backBitmap_;
    HGDIOBJ originalBitmap_ = nullptr;  // what backDC_ held before the first back bitmap
    const DialogConfig* config_;
    std::shared_ptr<const SkinImage> buttonStrip_;
    std::unique_ptr<SkinImage> background_;
    std::vector<std::shared_ptr<SkinImage>> frameImages_;
    std::vector<std::shared_ptr<CImageButton>> buttons_;
};

}  // namespace kickoff
