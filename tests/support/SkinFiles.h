#pragma once
// Skin packages for tests and the demo, made from scratch: pictures encoded as PNG and put
// into a ZIP archive (stored or deflated entries), so that no binary file of unknown origin
// is needed.

#include <cstdint>
#include <string>
#include <utility>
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

// How EncodePng writes a picture, beyond the plainest form: the filter of each row (0 none,
// 1 sub, 2 up, 3 average, 4 Paeth; the list repeats down the rows), the compressed rows split
// over that many IDAT chunks, and chunks put between IHDR and the first IDAT as they are.
struct PngForm {
    bool alpha = true;
    std::vector<int> filters{0};
    int idatChunks = 1;
    std::vector<std::pair<std::string, std::string>> extraChunks{};  // type, data
};
[[nodiscard]] std::string EncodePng(const Picture& picture, const PngForm& form);

// General purpose flag bits of a ZIP entry.
constexpr std::uint16_t kZipEncrypted = 0x0001;
constexpr std::uint16_t kZipUtf8Name = 0x0800;

struct ZipEntry {
    std::string name;  // bytes as stored (ANSI code page, or UTF-8 with kZipUtf8Name)
    std::string data;
    bool deflate = true;
    std::uint16_t flags = 0;  // written into both headers as they are
    // Written as the method instead of 0 or 8, with `data` stored as given and taken for the
    // uncompressed bytes too (an encrypted or bzip2 entry of a few bytes).
    int rawMethod = -1;
    // Forms archivers differ in: the CRC and sizes in a data descriptor after the data, zero in
    // the local header (flag bit 3, as a writer to a pipe does); sizes and offset in Zip64 extra
    // fields (as `zip -fz` forces); more extra fields in the local header only (Info-ZIP's time
    // and owner fields).
    bool dataDescriptor = false;
    bool zip64 = false;
    std::string localExtra{};
};

// What surrounds the entries: bytes before the archive (a self-extractor's program), whose
// length the offsets count or not; an archive comment; the Zip64 end record and locator.
struct ZipLayout {
    std::string stub;
    bool stubInOffsets = true;
    std::string comment;
    bool zip64End = false;
};

// A ZIP archive of the entries in order: local headers, data, central directory, end record.
[[nodiscard]] std::string BuildZip(const std::vector<ZipEntry>& entries, const ZipLayout& layout = {});

// Offset of entry `index`'s central directory record inside an archive from BuildZip, and of
// its local header.
[[nodiscard]] std::size_t CentralRecordOffset(const std::string& zip, std::size_t index);
[[nodiscard]] std::size_t LocalHeaderOffset(const std::string& zip, std::size_t index);
// Field offsets inside those records.
constexpr std::size_t kCentralFlags = 8;
constexpr std::size_t kCentralMethod = 10;
constexpr std::size_t kLocalFlags = 6;
constexpr std::size_t kLocalMethod = 8;
void PutLe32(std::string& bytes, std::size_t offset, std::uint32_t value);
void PutLe16(std::string& bytes, std::size_t offset, std::uint16_t value);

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

// The same entries as some archivers write them: every "/" of a name as "\" (Windows
// archivers, a scripting shell's archive command among them).
[[nodiscard]] std::vector<ZipEntry> WithBackslashes(std::vector<ZipEntry> entries);
// The same entries with the images that have Chinese names (button strip, background,
// minimise, maximise, close) under those names in UTF-8 with the UTF-8 flag, as 7z writes them;
// the frame pieces keep their ASCII names without the flag.
[[nodiscard]] std::vector<ZipEntry> WithUtf8ChineseNames(std::vector<ZipEntry> entries);

// The demo game's skin, drawn here at demo time: a 480 x 320 dusk gradient, soft translucent
// corners, rounded button strips and window buttons with their glyphs.
[[nodiscard]] std::vector<ZipEntry> DemoSkinEntries();

}  // namespace kickoff::test
