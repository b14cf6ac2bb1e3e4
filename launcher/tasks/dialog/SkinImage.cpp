/*
 * Keeps a skin picture as DIB rows and draws it through GDI. Create makes a zeroed buffer in
 * process memory, which a decoder fills through pixels(); straight colour then needs one
 * Premultiply before drawing. The first bitmap() call moves the rows into a DIB section, and both
 * Draw forms go through it, so a picture that is never drawn needs no GDI object.
 */
#include "tasks/dialog/SkinImage.h"

#include <cstring>
#include <new>

namespace kickoff {

// Must run once per image: a second pass darkens it again. Blue 200 at alpha 128 becomes 200 * 128
// / 255 = 100, and would then become 50.
void PremultiplyPixels(std::uint8_t* bgra, std::size_t pixelCount) noexcept
{
    for (std::size_t i = 0; i < pixelCount; ++i, bgra += 4) {
        const unsigned alpha = bgra[3];
        for (int c = 0; c < 3; ++c) {
            bgra[c] = static_cast<std::uint8_t>(bgra[c] * alpha / 255);
        }
    }
}

std::unique_ptr<SkinImage> SkinImage::Create(int width, int height, int bitsPerPixel, bool hasAlpha)
{
    if (width <= 0 || height <= 0 || width > kMaxSkinImageSide || height > kMaxSkinImageSide ||
        (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::unique_ptr<SkinImage> image(new (std::nothrow) SkinImage);
    // DIB rows are padded to whole 32-bit words.
    const std::size_t stride = (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
    // Five pixels at 24 bits take (120 + 31) / 32 * 4 = 16 bytes, one of them padding. The side
    // limit caps the buffer at 4096 * 4 * 4096 bytes, 64 MiB, so the product cannot overflow.
    if (image) {
        image->memory_.reset(new (std::nothrow) std::uint8_t[stride * static_cast<std::size_t>(height)]());
    }
    if (!image || !image->memory_) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    image->bits_ = image->memory_.get();
    image->stride_ = stride;
    image->width_ = width;
    image->height_ = height;
    image->bitsPerPixel_ = bitsPerPixel;
    // AlphaBlend takes per-pixel alpha only from a 32-bit source, so a 24-bit image never claims
    // it.
    image->hasAlpha_ = hasAlpha && bitsPerPixel == 32;
    return image;
}

HBITMAP SkinImage::bitmap() const noexcept
{
    if (bitmap_) {
        return bitmap_.get();
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top-down: row 0 is the top row
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel_);
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr) {
        // Nothing has changed yet: memory_ still holds the pixels for a later try.
        return nullptr;
    }
    // Same size and layout: the rows move over whole.
    std::memcpy(bits, memory_.get(), stride_ * static_cast<std::size_t>(height_));
    // A pointer taken from pixels() earlier dangles once memory_ is released; ask for it again
    // after this.
    bits_ = static_cast<std::uint8_t*>(bits);
    memory_.reset();
    bitmap_ = std::move(bitmap);
    return bitmap_.get();
}

void SkinImage::Premultiply() noexcept
{
    if (bitsPerPixel_ != 32) {
        return;
    }
    for (int row = 0; row < height_; ++row) {
        PremultiplyPixels(bits_ + row * stride_, static_cast<std::size_t>(width_));
    }
}

bool SkinImage::Draw(HDC dc, const RECT& dest) const
{
    return Draw(dc, dest, RECT{0, 0, width_, height_});
}

bool SkinImage::Draw(HDC dc, const RECT& dest, const RECT& source) const
{
    const HBITMAP bits = bitmap();
    if (bits == nullptr) {
        return false;
    }
    UniqueDC memory(CreateCompatibleDC(dc));
    if (!memory) {
        return false;
    }
    const HGDIOBJ previous = SelectObject(memory.get(), bits);
    BOOL drawn = FALSE;
    if (hasAlpha_) {
        // Constant alpha 255 leaves the per-pixel alpha as the only weight.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        drawn = AlphaBlend(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, memory.get(),
                           source.left, source.top, source.right - source.left, source.bottom - source.top, blend);
    } else {
        drawn = StretchBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, memory.get(),
                           source.left, source.top, source.right - source.left, source.bottom - source.top, SRCCOPY);
    }
    // The bitmap outlives this DC and can be selected into only one at a time, so it is taken out
    // before the DC goes.
    SelectObject(memory.get(), previous);
    return drawn != FALSE;
}

}  // namespace kickoff
