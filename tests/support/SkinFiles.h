#pragma once
// Skin packages for tests and the demo, made from scratch: pictures encoded as PNG and put
// into a ZIP archive (stored or deflated entries), so that no binary file of unknown origin
// is needed.

#include <cstdint>
#include <string>
#include <vector>

namespace kickoff::test {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // row by row, top row first

    Picture(int width, int height, Rgba fill = {}) : width(width), height(height), pixels(width * height, fill) {}
    Rgba& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void Fill(int left, int top, int right, int bottom, Rgba colour);
};

// A PNG of 8-bit RGBA (colour type 6), or of 8-bit RGB (type 2, alpha dropped) when `alpha`
// is false.
[[nodiscard]] std::string EncodePng(const Picture& picture, bool alpha = true);

struct ZipEntry {
    std::string name;  // bytes as stored (ANSI code page)
    std::string data;
    bool deflate = true;
};

// A ZIP archive of the entries in order: local headers, data, central directory, end record.
[[nodiscard]] std::string BuildZip(const std::vector<ZipEntry>& entries);

// Offset of entry `index`'s central directory record inside an archive from BuildZip.
[[nodiscard]] std::size_t CentralRecordOffset(const std::string& zip, std::size_t index);
void PutLe32(std::string& bytes, std::size_t offset, std::uint32_t value);

// What a complete skin holds, by the second (ASCII) names: a background, the button strip,
// the minimise and close strips (no maximise strip) and the eight frame pieces.
struct SkinLook {
    int width = 400;
    int height = 300;
    Rgba background{40, 90, 160, 255};
    int buttonWidth = 160;
    int buttonFrame = 40;
    Rgba normal{230, 230, 230, 255};
    Rgba hover{250, 220, 120, 255};
    Rgba pressed{200, 120, 40, 255};
    int windowButton = 30;  // width and frame height of the minimise and close strips
    Rgba minimise{60, 200, 60, 255};
    Rgba close{220, 50, 50, 255};
    int frame = 6;  // corner size and edge thickness
    Rgba frameColour{20, 20, 20, 255};
    bool withBackground = true;
    bool withStrip = true;
};

[[nodiscard]] std::vector<ZipEntry> SkinEntries(const SkinLook& look = {});

// The demo game's skin, drawn here at demo time: a 480 x 320 dusk gradient, soft translucent
// corners, rounded button strips and window buttons with their glyphs.
[[nodiscard]] std::vector<ZipEntry> DemoSkinEntries();

}  // namespace kickoff::test
