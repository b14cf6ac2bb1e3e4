#pragma once
// A device-independent bitmap decoded from a skin image, drawn alpha-blended when it carries
// alpha and copied otherwise. Pixels of a 32-bit image hold premultiplied colour, which is
// what AlphaBlend with per-pixel alpha expects.
//
// The pixels are decoded into memory of the process; the bitmap GDI draws is made from them
// when it is first asked for (bitmap(), Draw), so that the configuration checker, which only
// decodes the skin, never loads gdi32 and user32 with it.

#include "base/Handles.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kickoff {

// The largest width or height a skin image may have. The skin's pictures are window-sized;
// a header claiming more is refused before any pixel buffer is sized from it.
constexpr int kMaxSkinImageSide = 4096;

class SkinImage {
public:
    // A blank image of 24 or 32 bits per pixel in rows of a top-down DIB; null when the size
    // is out of range (last-error ERROR_INVALID_DATA) or the memory cannot be had.
    [[nodiscard]] static std::unique_ptr<SkinImage> Create(int width, int height, int bitsPerPixel, bool hasAlpha);

    [[nodiscard]] int width() const noexcept { return width_; }
    [[nodiscard]] int height() const noexcept { return height_; }
    [[nodiscard]] int bitsPerPixel() const noexcept { return bitsPerPixel_; }
    [[nodiscard]] bool hasAlpha() const noexcept { return hasAlpha_; }
    // The DIB section of the pixels, made by the first call; from then on pixels() are its
    // bits. Null when GDI refuses it (the last-error code says why); a later call tries again.
    [[nodiscard]] HBITMAP bitmap() const noexcept;
    // Row r begins at pixels() + r * stride(); rows run top to bottom.
    [[nodiscard]] std::uint8_t* pixels() const noexcept { return bits_; }
    [[nodiscard]] std::size_t stride() const noexcept { return stride_; }

    // Draws `source` of the image onto `dest` of `dc`, stretched when the sizes differ:
    // AlphaBlend (source over, per-pixel alpha) for an image with alpha, StretchBlt otherwise.
    [[nodiscard]] bool Draw(HDC dc, const RECT& dest, const RECT& source) const;
    // The whole image onto `dest`.
    [[nodiscard]] bool Draw(HDC dc, const RECT& dest) const;

    // Turns straight colour into premultiplied colour when the image has 32 bits per pixel.
    void Premultiply() noexcept;

private:
    SkinImage() = default;

    // The pixels before the bitmap is made; released once it is.
    mutable std::unique_ptr<std::uint8_t[]> memory_;
    mutable UniqueBitmap bitmap_;
    mutable std::uint8_t* bits_ = nullptr;
    std::size_t stride_ = 0;
    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 0;
    bool hasAlpha_ = false;
};

// Replaces blue, green and red of each BGRA pixel by c * a / 255 (integer division); alpha
// stays.
void PremultiplyPixels(std::uint8_t* bgra, std::size_t pixelCount) noexcept;

}  // namespace kickoff
