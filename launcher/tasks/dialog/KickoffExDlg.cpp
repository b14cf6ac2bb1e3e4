#include "tasks/dialog/KickoffExDlg.h"

#include "tasks/dialog/SkinPackage.h"

#include <windowsx.h>

namespace kickoff {

namespace {

constexpr int kDialogTemplate = 102;
// Corner rounding of the window region.
constexpr int kCornerEllipse = 4;

[[nodiscard]] int Width(const RECT& rect) noexcept
{
    return rect.right - rect.left;
}
[[nodiscard]] int Height(const RECT& rect) noexcept
{
    return rect.bottom - rect.top;
}

}  // namespace

std::vector<RECT> PlaceWindowButtons(int cx, const std::vector<SIZE>& sizes)
{
    std::vector<RECT> places;
    int distance = 1;
    for (const SIZE& size : sizes) {
        places.push_back(RECT{cx - distance - size.cx, 0, cx - distance, size.cy});
        distance += size.cx;
    }
    return places;
}

std::vector<RECT> PlaceButtonColumn(int cx, int cy, const std::vector<SIZE>& sizes)
{
    int total = 0;
    for (const SIZE& size : sizes) {
        total += size.cy;
    }
    // Integer division toward zero, as the column has always been placed.
    int y = (cy - kButtonGap * static_cast<int>(sizes.size()) - total) / 2;
    std::vector<RECT> places;
    for (const SIZE& size : sizes) {
        const int x = (cx - size.cx) / 2;
        places.push_back(RECT{x, y, x + size.cx, y + size.cy});
        y += size.cy + kButtonGap;
    }
    return places;
}

std::array<RECT, kFramePieces> PlaceFramePieces(int cx, int cy, const std::array<SIZE, kFramePieces>& s)
{
    const auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    // The right and bottom pieces end one pixel short of the client area's edges.
    return {
        at(0, 0, s[0].cx, s[0].cy),
        at(s[0].cx, 0, cx - s[2].cx - s[0].cx, s[1].cy),
        at(cx - s[2].cx - 1, 0, s[2].cx, s[2].cy),
        at(0, s[0].cy, s[3].cx, cy - s[5].cy - s[0].cy),
        at(cx - s[4].cx - 1, s[2].cy, s[4].cx, cy - s[7].cy - s[2].cy),
        at(0, cy - s[5].cy - 1, s[5].cx, s[5].cy),
        at(s[5].cx, cy - s[6].cy - 1, cx - s[7].cx - s[5].cx, s[6].cy),
        at(cx - s[7].cx - 1, cy - s[7].cy - 1, s[7].cx, s[7].cy),
    };
}

POINT CentredOrigin(SIZE size, const RECT& centreOn, const RECT& workArea)
{
    POINT origin{(centreOn.left + centreOn.right) / 2 - size.cx / 2, (centreOn.top + centreOn.bottom) / 2 - size.cy / 2};
    // First keep the far edge inside the work area, then the near one, so that a window larger
    // than the area shows its top-left part.
    if (origin.x + size.cx > workArea.right) {
        origin.x = workArea.right - size.cx;
    }
    if (origin.x < workArea.left) {
        origin.x = workArea.left;
    }
    if (origin.y + size.cy > workArea.bottom) {
        origin.y = workArea.bottom - size.cy;
    }
    if (origin.y < workArea.top) {
        origin.y = workArea.top;
    }
    return origin;
}

CKickoffExDlg::~CKickoffExDlg()
{
    ReleaseAll();
}

INT_PTR CKickoffExDlg::DoModal(HWND owner)
{
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kDialogTemplate), owner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CKickoffExDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CKickoffExDlg* dialog = nullptr;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CKickoffExDlg*>(lParam);
        dialog->window_ = window;
        SetWindowLongPtrW(window, DWLP_USER, lParam);
    } else {
        dialog = reinterpret_cast<CKickoffExDlg*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    if (dialog == nullptr) {
        return FALSE;
    }
    LRESULT result = 0;
    bool handled = false;
    try {
        handled = dialog->HandleMessage(message, wParam, lParam, result);
    } catch (...) {
        // Nothing may unwind through the system's dialog code; the window goes on unpainted.
        handled = false;
    }
    if (!handled) {
        return FALSE;
    }
    if (message == WM_INITDIALOG) {
        return result;
    }
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

bool CKickoffExDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        result = TRUE;
        return true;
    case WM_SIZE:
        if (!IsIconic(window_)) {
            Layout(LOWORD(lParam), HIWORD(lParam));
        }
        return true;
    case WM_PAINT:
        OnPaint();
        return true;
    case WM_ERASEBKGND:
        // The back buffer covers the whole client area: erasing would only make it flicker.
        result = 1;
        return true;
    case WM_COMMAND:
        if (HIWORD(wParam) != 0) {
            return false;
        }
        OnCommand(LOWORD(wParam));
        return true;
    case WM_DESTROY:
        ReleaseAll();
        return true;
    default:
        if (message >= WM_MOUSEFIRST && message <= WM_MOUSEHWHEEL) {
            result = MouseInput(message, lParam);
            return true;
        }
        return false;
    }
}

void CKickoffExDlg::AddButton(std::int32_t commandId, std::shared_ptr<const SkinImage> strip,
                              const std::wstring& caption)
{
    const int width = strip->width();
    const int height = strip->height();
    std::vector<std::shared_ptr<const SkinImage>> images;
    images.push_back(std::move(strip));
    buttons_.push_back(std::make_shared<CImageButton>(window_, commandId, RECT{0, 0, width, StripFrameHeight(height)},
                                                      caption, this, std::move(images), StripStateOffsets(height)));
}

void CKickoffExDlg::OnInitDialog()
{
    // The title names the window on the taskbar; it is drawn nowhere.
    SetWindowTextW(window_, config_->title.c_str());
    frameImages_.clear();
    for (const wchar_t* name : kFrameImages) {
        frameImages_.push_back(std::shared_ptr<SkinImage>(LoadSkinImage(name)));
    }
    const std::pair<std::int32_t, const SkinImageNames*> windowButtons[] = {
        {kMinimiseCommand, &kMinimiseImage}, {kMaximiseCommand, &kMaximiseImage}, {kCloseCommand, &kCloseImage}};
    for (const auto& [commandId, names] : windowButtons) {
        if (std::unique_ptr<SkinImage> strip = LoadSkinImage(*names)) {
            AddButton(commandId, std::move(strip), std::wstring());
        }
    }
    // The configured buttons draw the one strip the skin check decoded.
    for (std::size_t i = 0; i < config_->buttons.size() && buttonStrip_; ++i) {
        AddButton(kFirstButtonCommand + static_cast<std::int32_t>(i), buttonStrip_, config_->buttons[i].caption);
    }
    // The background sizes the window; without one it keeps the template's size.
    RECT dialogRect{};
    GetWindowRect(window_, &dialogRect);
    SIZE size{Width(dialogRect), Height(dialogRect)};
    if (background_) {
        size = SIZE{background_->width(), background_->height()};
    } else {
        Layout(size.cx, size.cy);
    }
    HWND owner = GetWindow(window_, GW_OWNER);
    if (owner != nullptr && (!IsWindowVisible(owner) || IsIconic(owner))) {
        owner = nullptr;
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : window_, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT centreOn = monitor.rcWork;
    if (owner != nullptr) {
        GetWindowRect(owner, &centreOn);
    }
    const POINT origin = CentredOrigin(size, centreOn, monitor.rcWork);
    // Placed and sized in one move, each of which costs a round trip to the display; the
    // resulting WM_SIZE lays the window out.
    SetWindowPos(window_, nullptr, origin.x, origin.y, size.cx, size.cy,
                 (background_ ? 0 : SWP_NOSIZE) | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CKickoffExDlg::Layout(int cx, int cy)
{
    if (cx == clientSize_.cx && cy == clientSize_.cy) {
        return;
    }
    clientSize_ = SIZE{cx, cy};
    // The system owns the region once it is set.
    if (UniqueRegion region{CreateRoundRectRgn(0, 0, cx, cy, kCornerEllipse, kCornerEllipse)}) {
        if (SetWindowRgn(window_, region.get(), TRUE) != 0) {
            (void)region.release();
        }
    }

    std::vector<std::shared_ptr<CImageButton>> windowButtons;
    std::vector<SIZE> windowSizes;
    for (std::int32_t commandId : {kCloseCommand, kMaximiseCommand, kMinimiseCommand}) {
        for (const auto& button : buttons_) {
            if (button->commandId() == commandId) {
                windowButtons.push_back(button);
                windowSizes.push_back(SIZE{Width(button->rect()), Height(button->rect())});
                break;
            }
        }
    }
    const std::vector<RECT> windowPlaces = PlaceWindowButtons(cx, windowSizes);
    for (std::size_t i = 0; i < windowButtons.size(); ++i) {
        windowButtons[i]->setRect(windowPlaces[i]);
    }

    std::vector<std::shared_ptr<CImageButton>> column;
    std::vector<SIZE> columnSizes;
    for (const auto& button : buttons_) {
        if (button->commandId() >= kFirstButtonCommand) {
            column.push_back(button);
            columnSizes.push_back(SIZE{Width(button->rect()), Height(button->rect())});
        }
    }
    const std::vector<RECT> columnPlaces = PlaceButtonColumn(cx, cy, columnSizes);
    for (std::size_t i = 0; i < column.size(); ++i) {
        column[i]->setRect(columnPlaces[i]);
    }

    RebuildBackBuffer();
    InvalidateRect(window_, nullptr, TRUE);
}

void CKickoffExDlg::RebuildBackBuffer()
{
    WindowDC windowDC(window_);
    if (!windowDC) {
        return;
    }
    if (!backDC_) {
        backDC_.reset(CreateCompatibleDC(windowDC.get()));
        if (!backDC_) {
            return;
        }
    }
    UniqueBitmap bitmap(CreateCompatibleBitmap(windowDC.get(), clientSize_.cx, clientSize_.cy));
    if (!bitmap) {
        return;
    }
    const HGDIOBJ previous = SelectObject(backDC_.get(), bitmap.get());
    if (originalBitmap_ == nullptr) {
        originalBitmap_ = previous;
    }
    // The previous back bitmap is out of the device context now and can go.
    backBitmap_ = std::move(bitmap);

    const int cx = clientSize_.cx;
    const int cy = clientSize_.cy;
    if (background_) {
        (void)background_->Draw(backDC_.get(), RECT{0, 0, cx, cy}, RECT{0, 0, cx, cy});
    }
    std::array<SIZE, kFramePieces> sizes{};
    for (int piece = 0; piece < kFramePieces; ++piece) {
        if (const auto& image = frameImages_[piece]) {
            sizes[piece] = SIZE{image->width(), image->height()};
        }
    }
    const std::array<RECT, kFramePieces> places = PlaceFramePieces(cx, cy, sizes);
    // Corners first, then the edges between them, in the order the skin has always been
    // drawn; overlapping pixels end up as they always have.
    for (int piece : {0, 2, 1, 5, 7, 6, 3, 4}) {
        if (const auto& image = frameImages_[piece]) {
            (void)image->Draw(backDC_.get(), places[piece]);
        }
    }
}

void CKickoffExDlg::OnPaint()
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window_, &paint);
    if (dc == nullptr) {
        return;
    }
    const RECT& area = paint.rcPaint;
    if (backDC_) {
        BitBlt(dc, area.left, area.top, Width(area), Height(area), backDC_.get(), area.left, area.top, SRCCOPY);
    }
    for (const auto& button : buttons_) {
        button->Draw(dc, area);
    }
    EndPaint(window_, &paint);
}

void CKickoffExDlg::RedrawButton(CImageButton& /*button*/, const RECT& rect)
{
    InvalidateRect(window_, &rect, FALSE);
}

void CKickoffExDlg::OnCommand(int id)
{
    if (id == IDCANCEL || id == kCloseCommand) {
        EndDialog(window_, kDialogClosed);
    } else if (id == kMinimiseCommand) {
        ShowWindow(window_, SW_MINIMIZE);
    } else if (id >= kFirstButtonCommand) {
        RunButtonAction(id);
    }
    // The maximise button and every other command do nothing: the skin has one size.
}

LRESULT CKickoffExDlg::MouseInput(UINT message, LPARAM lParam)
{
    if (message != WM_MOUSEMOVE && message != WM_LBUTTONDOWN && message != WM_LBUTTONUP) {
        return 0;
    }
    const POINT point{static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam))};
    LRESULT hits = 0;
    // A copy: a posted command may not run before the loop ends, but a button's redraw is
    // no reason to rely on the list staying as it is.
    const std::vector<std::shared_ptr<CImageButton>> buttons = buttons_;
    for (const auto& button : buttons) {
        if (PtInRect(&button->rect(), point)) {
            if (message == WM_MOUSEMOVE) {
                button->SetState(kButtonHover);
            } else if (message == WM_LBUTTONDOWN) {
                button->SetState(kButtonPressed);
            } else {
                PostMessageW(button->parentWnd(), WM_COMMAND, static_cast<WPARAM>(button->commandId()), 0);
                button->SetState(kButtonNormal);
            }
            ++hits;
        } else if (button->state() != kButtonNormal) {
            button->SetState(kButtonNormal);
        }
    }
    if (hits > 0) {
        return hits;
    }
    if (message == WM_LBUTTONDOWN) {
        // The system moves a window pressed on its caption: the whole skin acts as one.
        PostMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
    }
    return 0;
}

void CKickoffExDlg::RunButtonAction(int id)
{
    bool found = false;
    for (const auto& button : buttons_) {
        found = found || button->commandId() == id;
    }
    const std::size_t index = static_cast<std::size_t>(id - kFirstButtonCommand);
    if (!found || id < kFirstButtonCommand || index >= config_->buttons.size()) {
        return;
    }
    const ButtonConfig button = config_->buttons[index];
    OpenButtonTarget(button, config_->game);
    if (button.closeDlg != 0) {
        EndDialog(window_, IDOK);
    }
}

void CKickoffExDlg::ReleaseAll() noexcept
{
    if (backDC_ && originalBitmap_ != nullptr) {
        SelectObject(backDC_.get(), originalBitmap_);
    }
    backDC_.reset();
    backBitmap_.reset();
    originalBitmap_ = nullptr;
    buttons_.clear();
    buttonStrip_.reset();
    background_.reset();
    frameImages_.clear();
}

}  // namespace kickoff
