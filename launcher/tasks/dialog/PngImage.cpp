#include "tasks/dialog/PngImage.h"

#include "base/ScopeExit.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace kickoff {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A chunk: its length (4 bytes), its type (4), the data, its CRC (4).
constexpr std::size_t kChunkFrame = 12;
constexpr std::size_t kHeaderBytes = 13;
constexpr std::uint8_t kColourRgb = 2;
constexpr std::uint8_t kColourRgba = 6;
// The most a chunk may hold (the PNG format's own limit, 2^31 - 1): a larger length is damage.
constexpr std::size_t kMaxChunkBytes = 0x7FFFFFFF;

std::uint32_t Be32(const std::uint8_t* p) noexcept
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

bool IsType(const std::uint8_t* type, const char* name) noexcept
{
    return std::memcmp(type, name, 4) == 0;
}

// Chunks whose meaning GDI+ applies in its own way: the image is left to it.
bool LeftToGdiplus(const std::uint8_t* type) noexcept
{
    return IsType(type, "gAMA") || IsType(type, "cHRM") || IsType(type, "iCCP") || IsType(type, "tRNS");
}

std::uint8_t Paeth(int left, int up, int upLeft) noexcept
{
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// Undoes each row's filter in place: `rows` holds `height` rows of a filter byte and
// `rowBytes` bytes of `channels`-byte pixels. False for a filter PNG does not define.
bool Unfilter(std::vector<std::uint8_t>& rows, std::size_t height, std::size_t rowBytes, std::size_t channels)
{
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    const std::uint8_t* previous = zeros.data();
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* row = rows.data() + y * (rowBytes + 1);
        const std::uint8_t filter = row[0];
        std::uint8_t* pixels = row + 1;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= channels ? pixels[i - channels] : 0;
            const int up = previous[i];
            const int upLeft = i >= channels ? previous[i - channels] : 0;
            switch (filter) {
            case 0: break;
            case 1: pixels[i] = static_cast<std::uint8_t>(pixels[i] + left); break;
            case 2: pixels[i] = static_cast<std::uint8_t>(pixels[i] + up); break;
            case 3: pixels[i] = static_cast<std::uint8_t>(pixels[i] + (left + up) / 2); break;
            case 4: pixels[i] = static_cast<std::uint8_t>(pixels[i] + Paeth(left, up, upLeft)); break;
            default: return false;
            }
        }
        previous = pixels;
    }
    return true;
}

}  // namespace

std::unique_ptr<SkinImage> DecodePlainPng(const std::uint8_t* bytes, std::size_t size)
{
    if (bytes == nullptr || size < sizeof(kSignature) || std::memcmp(bytes, kSignature, sizeof(kSignature)) != 0) {
        return nullptr;
    }
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t channels = 0;
    std::vector<std::uint8_t> rows;
    z_stream stream{};
    bool inflating = false;
    bool inflated = false;
    bool ended = false;
    auto endStream = ScopeExit([&] {
        if (inflating) {
            inflateEnd(&stream);
        }
    });
    std::size_t at = sizeof(kSignature);
    while (!ended) {
        // Every length is the file's word: checked against what is left before it is used.
        if (size - at < kChunkFrame) {
            return nullptr;
        }
        const std::size_t length = Be32(bytes + at);
        if (length > kMaxChunkBytes || length > size - at - kChunkFrame) {
            return nullptr;
        }
        const std::uint8_t* type = bytes + at + 4;
        const std::uint8_t* data = type + 4;
        const uLong crc = crc32(crc32(0, nullptr, 0), type, static_cast<uInt>(length + 4));
        if (crc != Be32(data + length)) {
            return nullptr;
        }
        at += kChunkFrame + length;
        const bool first = width == 0;
        if (IsType(type, "IHDR")) {
            if (!first || length != kHeaderBytes) {
                return nullptr;
            }
            width = Be32(data);
            height = Be32(data + 4);
            const std::uint8_t depth = data[8];
            const std::uint8_t colour = data[9];
            // Compression 0, filter method 0, no interlace.
            if (width == 0 || height == 0 || width > kMaxSkinImageSide || height > kMaxSkinImageSide || depth != 8 ||
                (colour != kColourRgb && colour != kColourRgba) || data[10] != 0 || data[11] != 0 || data[12] != 0) {
                return nullptr;
            }
            channels = colour == kColourRgba ? 4 : 3;
            try {
                rows.resize(height * (width * channels + 1));
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
            if (inflateInit(&stream) != Z_OK) {
                return nullptr;
            }
            inflating = true;
            stream.next_out = rows.data();
            stream.avail_out = static_cast<uInt>(rows.size());
        } else if (first) {
            return nullptr;  // IHDR comes first
        } else if (IsType(type, "IDAT")) {
            if (inflated) {
                return nullptr;  // data after the image's end
            }
            stream.next_in = const_cast<Bytef*>(data);
            stream.avail_in = static_cast<uInt>(length);
            const int status = inflate(&stream, Z_NO_FLUSH);
            inflated = status == Z_STREAM_END;
            // Z_BUF_ERROR: no progress, as with an empty chunk. Input left over is more than the
            // rows hold, or data after the image's end.
            if ((status != Z_OK && status != Z_BUF_ERROR && !inflated) || stream.avail_in != 0) {
                return nullptr;
            }
        } else if (IsType(type, "IEND")) {
            ended = true;
        } else if (LeftToGdiplus(type) || ((type[0] & 0x20) == 0 && !IsType(type, "PLTE"))) {
            // A chunk GDI+ applies, or a critical chunk this decoder does not know.
            return nullptr;
        }
    }
    if (!inflated || stream.total_out != rows.size() ||
        !Unfilter(rows, height, width * channels, channels)) {
        return nullptr;
    }
    std::unique_ptr<SkinImage> image = SkinImage::Create(static_cast<int>(width), static_cast<int>(height),
                                                         static_cast<int>(channels * 8), channels == 4);
    if (!image) {
        return nullptr;
    }
    // PNG pixels are R G B (A); a DIB's are B G R (A), as GDI+ hands them over.
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* source = rows.data() + y * (width * channels + 1) + 1;
        std::uint8_t* target = image->pixels() + y * image->stride();
        for (std::size_t x = 0; x < width; ++x, source += channels, target += channels) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            if (channels == 4) {
                target[3] = source[3];
            }
        }
    }
    return image;
}

}  // namespace kickoff
