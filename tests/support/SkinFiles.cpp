/*
 * Draws pictures, encodes them as PNG and packs them into ZIP archives, all in memory. SkinEntries
 * and DemoSkinEntries paint Pictures and pass them through EncodePng into ZipEntry lists;
 * WithBackslashes and WithUtf8ChineseNames can rename those entries before BuildZip lays out the
 * archive. On a finished archive, CentralRecordOffset and LocalHeaderOffset find the records whose
 * fields PutLe16 and PutLe32 overwrite. PNG stores its integers high byte first and ZIP low byte
 * first, which is why there are two sets of number writers.
 */
#include "SkinFiles.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace kickoff::test {

namespace {

void PutBe32(std::string& out, std::uint32_t value)
{
    // High byte first: a width of 480 (0x1E0) becomes 00 00 01 E0.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void AppendLe(std::string& out, std::uint32_t value, int bytes)
{
    // Low byte first, so 0x04034b50 comes out as 50 4B 03 04, the letters PK and two marker bytes.
    // With `bytes` at 2 the upper half of the value is dropped. `bytes` must not exceed 4, as a
    // shift by 32 or more is undefined here; AppendLe64 serves the wider fields.
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

void AppendLe64(std::string& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

void PngChunk(std::string& out, const char* type, const std::string& data)
{
    // The length counts the data alone, while the CRC covers type and data, hence the joined
    // `body`. IEND has length 0 but still a CRC over its four letters.
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutBe32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}

std::string Deflate(const std::string& data, bool raw)
{
    z_stream stream{};
    // Negative window bits give a bare deflate stream, as a ZIP entry needs; 15 adds the zlib
    // header and checksum that PNG requires. Swapping the two makes the output unreadable to its
    // consumer.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound gives room for the worst case, so a single Z_FINISH call can complete the
    // stream and any status but Z_STREAM_END is a failure.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // The stream is released before the status is checked, so the throw below does not leak it.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

// A button strip of width x height: the Normal, Hover and Pressed frames stacked top to
// bottom, each height / 3 rows of its colour; a remainder row is white.
Picture StripPicture(int width, int height, Rgba normal, Rgba hover, Rgba pressed)
{
    Picture strip(width, height, Rgba{255, 255, 255, 255});
    // Integer division: a height of 100 gives frames of 33 rows, at 0, 33 and 66, and row 99 stays
    // white.
    const int frame = height / 3;
    strip.Fill(0, 0, width, frame, normal);
    strip.Fill(0, frame, width, 2 * frame, hover);
    strip.Fill(0, 2 * frame, width, 3 * frame, pressed);
    return strip;
}

// The eight frame pieces wnd_00 to wnd_07, in the order top-left, top, top-right, left,
// right, bottom-left, bottom, bottom-right: corners `f` square, edges one pixel long.
// paint(index, width, height) draws each.
template <typename Paint>
void AddFramePieces(std::vector<ZipEntry>& entries, int f, Paint paint)
{
    const SIZE pieces[8] = {{f, f}, {1, f}, {f, f}, {f, 1}, {f, 1}, {f, f}, {1, f}, {f, f}};
    for (int i = 0; i < 8; ++i) {
        char name[32];
        wsprintfA(name, "Skin/wnd_%02d.png", i);
        entries.push_back({name, EncodePng(paint(i, static_cast<int>(pieces[i].cx), static_cast<int>(pieces[i].cy)))});
    }
}

}  // namespace

// `right` and `bottom` are exclusive, so adjoining areas can share a coordinate. Nothing is
// clipped: the rectangle must lie inside the picture, as at() does not check its index.
void Picture::Fill(int left, int top, int right, int bottom, Rgba colour)
{
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            at(x, y) = colour;
        }
    }
}

std::string EncodePng(const Picture& picture, bool alpha)
{
    PngForm form;
    form.alpha = alpha;
    return EncodePng(picture, form);
}

std::string EncodePng(const Picture& picture, const PngForm& form)
{
    // This is also the distance from a byte to the same channel of the pixel on its left, which
    // the row filters need.
    const std::size_t channels = form.alpha ? 4 : 3;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * channels;
    std::string raw;
    // PNG filters treat the row above the first one as all zeros.
    std::vector<std::uint8_t> previous(rowBytes, 0);
    for (int y = 0; y < picture.height; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < picture.width; ++x) {
            const Rgba& p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            row.insert(row.end(), {p.r, p.g, p.b});
            if (form.alpha) {
                row.push_back(p.a);
            }
        }
        // With filters {0, 2}, even rows use 0 and odd rows use 2. The list must not be empty, or
        // the remainder divides by zero.
        const int filter = form.filters[static_cast<std::size_t>(y) % form.filters.size()];
        // Every row starts with its filter number, so it takes rowBytes + 1 bytes in `raw`.
        raw.push_back(static_cast<char>(filter));
        // `row` and `previous` keep the unfiltered bytes and only `raw` gets the differences,
        // because a decoder predicts from bytes it has already restored.
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // Each byte is written as its difference to what the filter predicts from the
            // bytes to its left and above.
            const int left = i >= channels ? row[i - channels] : 0;
            const int up = previous[i];
            const int upLeft = i >= channels ? previous[i - channels] : 0;
            int predicted = 0;
            if (filter == 1) {
                predicted = left;
            } else if (filter == 2) {
                predicted = up;
            } else if (filter == 3) {
                // The sum is taken in int, so it cannot wrap at 256: 200 and 100 predict 150.
                predicted = (left + up) / 2;
            } else if (filter == 4) {
                // Paeth picks the neighbour closest to left + up - upLeft. For left 50, up 60 and
                // upLeft 52 the guess is 58, the distances are 8, 2 and 6, and `up` wins. Ties go
                // to left, then up; a decoder uses the same order, so changing it would corrupt
                // the picture.
                const int guess = left + up - upLeft;
                const int toLeft = std::abs(guess - left);
                const int toUp = std::abs(guess - up);
                predicted = toLeft <= toUp && toLeft <= std::abs(guess - upLeft) ? left
                            : toUp <= std::abs(guess - upLeft)                   ? up
                                                                                 : upLeft;
            }
            // Differences wrap modulo 256: 5 predicted as 10 is stored as 251, and adding 10 back
            // gives 5 again.
            raw.push_back(static_cast<char>((row[i] - predicted) & 0xFF));
        }
        previous = row;
    }
    std::string header;
    PutBe32(header, static_cast<std::uint32_t>(picture.width));
    PutBe32(header, static_cast<std::uint32_t>(picture.height));
    // Five single bytes complete the 13 of IHDR: 8 bits a channel, colour type 6 (RGBA) or 2
    // (RGB), then compression, filter and interlace methods, all 0.
    header += std::string{8, static_cast<char>(form.alpha ? 6 : 2), 0, 0, 0};
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PngChunk(png, "IHDR", header);
    for (const auto& [type, data] : form.extraChunks) {
        PngChunk(png, type.c_str(), data);
    }
    const std::string compressed = Deflate(raw, false);
    const std::size_t pieces = static_cast<std::size_t>(std::max(1, form.idatChunks));
    // Rounded up so that no remainder is left over: 1000 bytes in 3 pieces give 334, 334 and 332.
    // Short data may fill fewer chunks than asked: 9 bytes in 8 pieces give a size of 2 and so
    // five chunks. A count below 1 is taken as 1.
    const std::size_t piece = (compressed.size() + pieces - 1) / pieces;
    for (std::size_t at = 0; at < compressed.size(); at += piece) {
        PngChunk(png, "IDAT", compressed.substr(at, piece));
    }
    PngChunk(png, "IEND", std::string());
    return png;
}

std::string BuildZip(const std::vector<ZipEntry>& entries, const ZipLayout& layout)
{
    // Offsets as the records state them: from the file's start, or from the archive's when the
    // stub before it is not counted.
    const std::uint64_t base = layout.stubInOffsets ? layout.stub.size() : 0;
    std::string zip;
    // Directory records collect here while the local parts go to `zip`, since each record needs
    // its entry's offset but the directory must follow the last entry.
    std::string central;
    for (const ZipEntry& entry : entries) {
        const bool deflate = entry.deflate && entry.rawMethod < 0;
        const std::string stored = deflate ? Deflate(entry.data, true) : entry.data;
        // The CRC is that of the uncompressed bytes, whatever the method.
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
        // Taken before the local header is appended. With a 100-byte stub the first entry is at
        // 100 when the stub counts and at 0 when it does not; the stub itself is only put in front
        // at the end.
        const std::uint64_t offset = base + zip.size();
        const std::uint32_t method =
            entry.rawMethod >= 0 ? static_cast<std::uint32_t>(entry.rawMethod) : (deflate ? 8 : 0);
        const std::uint32_t flags = entry.flags | (entry.dataDescriptor ? 0x0008u : 0u);
        const std::uint32_t version = entry.zip64 ? 45 : 20;
        const std::uint32_t marked = 0xFFFFFFFFu;  // "see the Zip64 extra field"

        // The local header: with a data descriptor, the CRC and sizes follow the data.
        std::string localExtra;
        // Zip64 field 0x0001 with 16 bytes: the uncompressed size, then the compressed one, the
        // reverse of the order in the header's own fields. Those hold 0xFFFFFFFF to send a reader
        // here.
        if (entry.zip64) {
            AppendLe(localExtra, 0x0001, 2);
            AppendLe(localExtra, 16, 2);
            AppendLe64(localExtra, entry.dataDescriptor ? 0 : entry.data.size());
            AppendLe64(localExtra, entry.dataDescriptor ? 0 : stored.size());
        }
        // These bytes go into the local header only, so its extra length can differ from the
        // directory's and the start of the data must be worked out from the local header.
        localExtra += entry.localExtra;
        AppendLe(zip, 0x04034b50, 4);
        AppendLe(zip, version, 2);
        AppendLe(zip, flags, 2);
        AppendLe(zip, method, 2);
        AppendLe(zip, 0, 4);  // time and date
        AppendLe(zip, entry.dataDescriptor ? 0 : crc, 4);
        AppendLe(zip, entry.zip64 ? marked : entry.dataDescriptor ? 0 : static_cast<std::uint32_t>(stored.size()), 4);
        AppendLe(zip, entry.zip64 ? marked : entry.dataDescriptor ? 0 : static_cast<std::uint32_t>(entry.data.size()),
                 4);
        AppendLe(zip, static_cast<std::uint32_t>(entry.name.size()), 2);
        AppendLe(zip, static_cast<std::uint32_t>(localExtra.size()), 2);
        zip += entry.name;
        zip += localExtra;
        zip += stored;
        // The descriptor holds the values that the local header left at zero; its sizes take 8
        // bytes each for a Zip64 entry and 4 otherwise.
        if (entry.dataDescriptor) {
            AppendLe(zip, 0x08074b50, 4);
            AppendLe(zip, crc, 4);
            if (entry.zip64) {
                AppendLe64(zip, stored.size());
                AppendLe64(zip, entry.data.size());
            } else {
                AppendLe(zip, static_cast<std::uint32_t>(stored.size()), 4);
                AppendLe(zip, static_cast<std::uint32_t>(entry.data.size()), 4);
            }
        }

        std::string centralExtra;
        // The directory carries the real sizes even when a data descriptor is used. Its Zip64
        // field is 24 bytes, as the local header's offset joins the two sizes.
        if (entry.zip64) {
            AppendLe(centralExtra, 0x0001, 2);
            AppendLe(centralExtra, 24, 2);
            AppendLe64(centralExtra, entry.data.size());
            AppendLe64(centralExtra, stored.size());
            AppendLe64(centralExtra, offset);
        }
        AppendLe(central, 0x02014b50, 4);
        AppendLe(central, version, 2);  // version made by
        AppendLe(central, version, 2);  // version needed
        AppendLe(central, flags, 2);
        AppendLe(central, method, 2);
        AppendLe(central, 0, 4);
        AppendLe(central, crc, 4);
        AppendLe(central, entry.zip64 ? marked : static_cast<std::uint32_t>(stored.size()), 4);
        AppendLe(central, entry.zip64 ? marked : static_cast<std::uint32_t>(entry.data.size()), 4);
        AppendLe(central, static_cast<std::uint32_t>(entry.name.size()), 2);
        AppendLe(central, static_cast<std::uint32_t>(centralExtra.size()), 2);
        AppendLe(central, 0, 2);  // comment
        AppendLe(central, 0, 2);  // disk
        AppendLe(central, 0, 2);  // internal attributes
        AppendLe(central, 0, 4);  // external attributes
        AppendLe(central, entry.zip64 ? marked : static_cast<std::uint32_t>(offset), 4);
        central += entry.name;
        central += centralExtra;
    }
    // Must be read before `central` is appended, as it is where the directory begins.
    const std::uint64_t centralOffset = base + zip.size();
    zip += central;
    if (layout.zip64End) {
        // The locator written after this record points back to its start, so the offset is saved
        // first.
        const std::uint64_t endOffset = base + zip.size();
        AppendLe(zip, 0x06064b50, 4);
        // The 44 bytes are two versions of 2, two disk numbers of 4 and four fields of 8.
        AppendLe64(zip, 44);  // the record's size after this field
        AppendLe(zip, 45, 2);
        AppendLe(zip, 45, 2);
        AppendLe(zip, 0, 4);  // this disk
        AppendLe(zip, 0, 4);  // the directory's disk
        AppendLe64(zip, entries.size());
        AppendLe64(zip, entries.size());
        AppendLe64(zip, central.size());
        AppendLe64(zip, centralOffset);
        AppendLe(zip, 0x07064b50, 4);
        AppendLe(zip, 0, 4);
        AppendLe64(zip, endOffset);
        AppendLe(zip, 1, 4);  // disks
    }
    AppendLe(zip, 0x06054b50, 4);
    AppendLe(zip, 0, 2);
    AppendLe(zip, 0, 2);
    AppendLe(zip, static_cast<std::uint32_t>(entries.size()), 2);
    AppendLe(zip, static_cast<std::uint32_t>(entries.size()), 2);
    AppendLe(zip, static_cast<std::uint32_t>(central.size()), 4);
    // With a Zip64 end record only this offset is marked; the counts and the directory size above
    // stay real.
    AppendLe(zip, layout.zip64End ? 0xFFFFFFFFu : static_cast<std::uint32_t>(centralOffset), 4);
    AppendLe(zip, static_cast<std::uint32_t>(layout.comment.size()), 2);
    zip += layout.comment;
    return layout.stub + zip;
}

std::size_t CentralRecordOffset(const std::string& zip, std::size_t index)
{
    const std::string signature("PK\x01\x02", 4);
    // This searches raw bytes from the start of the file, so it relies on the signature not
    // occurring in a stub, a name or entry data. `index` counts from 0, and one past the last
    // record throws.
    std::size_t at = zip.find(signature);
    for (std::size_t i = 0; i < index && at != std::string::npos; ++i) {
        at = zip.find(signature, at + 1);
    }
    if (at == std::string::npos) {
        throw std::runtime_error("no such central record");
    }
    return at;
}

std::size_t LocalHeaderOffset(const std::string& zip, std::size_t index)
{
    // The local header's offset is at byte 42 of a directory record. It is returned as stored:
    // without the stub's length when the layout does not count it, and as 0xFFFFFFFF for a Zip64
    // entry.
    const std::size_t field = CentralRecordOffset(zip, index) + 42;
    std::size_t offset = 0;
    // Reads the little-endian field from its highest byte down, shifting earlier bytes up.
    for (int i = 3; i >= 0; --i) {
        offset = (offset << 8) | static_cast<unsigned char>(zip.at(field + i));
    }
    return offset;
}

// Overwrites four bytes in place and never grows the string, so offset + 3 must lie inside it.
void PutLe32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void PutLe16(std::string& bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

std::vector<ZipEntry> SkinEntries(const SkinLook& look)
{
    std::vector<ZipEntry> entries;
    if (look.withBackground) {
        // The background is encoded without alpha; the other images keep theirs.
        entries.push_back({"Skin/background.png", EncodePng(Picture(look.width, look.height, look.background), false)});
    }
    if (look.withStrip) {
        entries.push_back({"Skin/multi_button.png", EncodePng(StripPicture(look.buttonWidth, 3 * look.buttonFrame,
                                                                           look.normal, look.hover, look.pressed))});
    }
    const int w = look.windowButton;
    entries.push_back({"Skin/min.png", EncodePng(StripPicture(w, 3 * w, look.minimise, look.minimise, look.minimise))});
    entries.push_back({"Skin/close.png", EncodePng(StripPicture(w, 3 * w, look.close, look.close, look.close))});
    // Each piece is one flat colour, so the index is ignored.
    AddFramePieces(entries, look.frame,
                   [&](int, int width, int height) { return Picture(width, height, look.frameColour); });
    return entries;
}

std::vector<ZipEntry> WithBackslashes(std::vector<ZipEntry> entries)
{
    // The list was taken by value, so the caller's entries keep their names.
    for (ZipEntry& entry : entries) {
        std::replace(entry.name.begin(), entry.name.end(), '/', '\\');
    }
    return entries;
}

std::vector<ZipEntry> WithUtf8ChineseNames(std::vector<ZipEntry> entries)
{
    // The launcher's two names of each image, the Chinese one as UTF-8 bytes.
    static const std::pair<const char*, const char*> kChinese[] = {
        {"Skin/multi_button.png",
         "Skin/\xE5\xA4\x9A\xE7\x89\x88\xE6\x9C\xAC_\xE6\x8C\x89\xE9\x92\xAE.png"},  // 多版本_按钮
        {"Skin/background.png", "Skin/\xE8\x83\x8C\xE6\x99\xAF.png"},                // 背景
        {"Skin/min.png", "Skin/\xE6\x9C\x80\xE5\xB0\x8F\xE5\x8C\x96.png"},           // 最小化
        {"Skin/max.png", "Skin/\xE6\x9C\x80\xE5\xA4\xA7\xE5\x8C\x96.png"},           // 最大化
        {"Skin/close.png", "Skin/\xE5\x85\xB3\xE9\x97\xAD.png"},                     // 关闭
    };
    // Names must match exactly, with "/", so this has to run before WithBackslashes. The flag
    // tells a reader to decode the name as UTF-8, and BuildZip copies it into both headers.
    for (ZipEntry& entry : entries) {
        for (const auto& [ascii, chinese] : kChinese) {
            if (entry.name == ascii) {
                entry.name = chinese;
                entry.flags |= kZipUtf8Name;
            }
        }
    }
    return entries;
}

namespace {

std::uint8_t Mix(int a, int b, int step, int steps)
{
    // Dividing by steps - 1 makes the last step reach `b`: from 18 to 30 in 40 steps, step 20
    // gives 24 and step 39 gives 30. A single step divides by 1 instead of 0 and yields `a`.
    return static_cast<std::uint8_t>(a + (b - a) * step / (steps > 1 ? steps - 1 : 1));
}

Rgba Blend(Rgba from, Rgba to, int step, int steps)
{
    return Rgba{Mix(from.r, to.r, step, steps), Mix(from.g, to.g, step, steps), Mix(from.b, to.b, step, steps),
                Mix(from.a, to.a, step, steps)};
}

// One frame of a rounded button: a vertical gradient, a darker one-pixel outline and
// transparent corners.
void DrawButtonFrame(Picture& strip, int top, int height, Rgba upper, Rgba lower, Rgba outline)
{
    const int width = strip.width;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // Each corner is a 2 x 2 block whose innermost pixel takes the outline colour while
            // the other three become transparent. In a frame 200 wide and 36 high, the top-left
            // one keeps only (1, 1).
            const bool corner = (x < 2 || x >= width - 2) && (y < 2 || y >= height - 2);
            Rgba colour = edge ? outline : Blend(upper, lower, y, height);
            if (corner) {
                colour = (x == 1 || x == width - 2) && (y == 1 || y == height - 2) ? outline : Rgba{0, 0, 0, 0};
            }
            strip.at(x, top + y) = colour;
        }
    }
}

Picture WindowButtonStrip(int size, bool cross)
{
    Picture strip(size, 3 * size, Rgba{0, 0, 0, 0});
    // Backgrounds in strip order: clear for Normal, faint white for Hover, translucent black for
    // Pressed.
    const Rgba backs[3] = {{0, 0, 0, 0}, {255, 255, 255, 60}, {0, 0, 0, 80}};
    for (int state = 0; state < 3; ++state) {
        Picture& p = strip;
        p.Fill(0, state * size, size, (state + 1) * size, backs[state]);
        // The glyph keeps a third of the size free on each side: 28 gives a margin of 9 and pixels
        // 9 to 18. The cross draws both diagonals over them; the bar is row 14 with a fainter row
        // 15 below.
        const int m = size / 3;
        for (int i = m; i < size - m; ++i) {
            if (cross) {
                p.at(i, state * size + i) = Rgba{255, 255, 255, 255};
                p.at(size - 1 - i, state * size + i) = Rgba{255, 255, 255, 255};
            } else {
                p.at(i, state * size + size / 2) = Rgba{255, 255, 255, 255};
                p.at(i, state * size + size / 2 + 1) = Rgba{255, 255, 255, 160};
            }
        }
    }
    return strip;
}

}  // namespace

std::vector<ZipEntry> DemoSkinEntries()
{
    const int width = 480;
    const int height = 320;
    Picture background(width, height);
    for (int y = 0; y < height; ++y) {
        // Two gradients meet at row 40, each counted from its own start so that it reaches its end
        // colour, at rows 39 and 319. The highlight has to be painted after this loop, which would
        // otherwise cover it.
        const Rgba row = y < 40 ? Blend(Rgba{18, 24, 48, 255}, Rgba{30, 40, 78, 255}, y, 40)
                                : Blend(Rgba{36, 52, 104, 255}, Rgba{120, 64, 110, 255}, y - 40, height - 40);
        background.Fill(0, y, width, y + 1, row);
    }
    // A thin highlight under the top band.
    background.Fill(0, 40, width, 41, Rgba{120, 150, 230, 255});

    const int buttonWidth = 200;
    const int frame = 36;
    Picture strip(buttonWidth, 3 * frame, Rgba{0, 0, 0, 0});
    DrawButtonFrame(strip, 0, frame, Rgba{250, 250, 252, 235}, Rgba{205, 212, 228, 235}, Rgba{90, 100, 140, 255});
    DrawButtonFrame(strip, frame, frame, Rgba{255, 236, 170, 245}, Rgba{245, 200, 110, 245}, Rgba{160, 110, 40, 255});
    // The pressed gradient runs from dark to light, the opposite of the other two frames.
    DrawButtonFrame(strip, 2 * frame, frame, Rgba{230, 170, 90, 255}, Rgba{250, 210, 140, 255}, Rgba{120, 80, 30, 255});

    std::vector<ZipEntry> entries;
    entries.push_back({"Skin/background.png", EncodePng(background, false)});
    entries.push_back({"Skin/multi_button.png", EncodePng(strip)});
    entries.push_back({"Skin/min.png", EncodePng(WindowButtonStrip(28, false))});
    entries.push_back({"Skin/close.png", EncodePng(WindowButtonStrip(28, true))});
    // Frame: 4-pixel pieces, darker at the outside, half transparent.
    const int f = 4;
    AddFramePieces(entries, f, [f](int i, int width, int height) {
        Picture piece(width, height);
        for (int y = 0; y < piece.height; ++y) {
            for (int x = 0; x < piece.width; ++x) {
                // Distance from the window's outer edge for this piece.
                int depth = f;
                // Only sides on the window's outside count: 0, 3 and 5 touch the left, 2, 4 and 7
                // the right, 0 to 2 the top and 5 to 7 the bottom. A corner takes the nearer of
                // its two sides.
                if (i == 0 || i == 3 || i == 5) depth = std::min(depth, x);
                if (i == 2 || i == 4 || i == 7) depth = std::min(depth, piece.width - 1 - x);
                if (i <= 2) depth = std::min(depth, y);
                if (i >= 5) depth = std::min(depth, piece.height - 1 - y);
                // Depth runs from 0 to 3 here, so alpha falls from 200 at the outside to 65. With
                // `f` above 5 the result would drop below zero and wrap to a high alpha.
                const auto alpha = static_cast<std::uint8_t>(200 - depth * 45);
                piece.at(x, y) = Rgba{10, 12, 30, alpha};
            }
        }
        return piece;
    });
    return entries;
}

}  // namespace kickoff::test
