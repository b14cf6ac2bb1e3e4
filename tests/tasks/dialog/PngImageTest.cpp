// PNG images decoded without GDI+: pixel for pixel what GDI+ gives for every filter, width and
// chunk layout; everything else, and every damaged file, left to GDI+.
#include "tasks/dialog/PngImage.h"

#include "CaseNames.h"
#include "KickoffRun.h"
#include "SkinFiles.h"
#include "tasks/dialog/SkinPackage.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <zlib.h>

#include <cstring>

using namespace kickoff;
using namespace kickoff::test;

namespace {

const std::uint8_t* Bytes(const std::string& text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// A picture whose every byte differs from its neighbours, so that a filter undone wrongly
// shows.
Picture Gradient(int width, int height)
{
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.at(x, y) = Rgba{static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(x * 5 + y * 91),
                                    static_cast<std::uint8_t>(255 - x * 13 - y), static_cast<std::uint8_t>(x * 29 + y * 3)};
        }
    }
    return picture;
}

// The visible bytes of each row (the padding of a 24-bit row is not part of the picture).
std::vector<std::uint8_t> Rows(const SkinImage& image)
{
    std::vector<std::uint8_t> bytes;
    const std::size_t used = static_cast<std::size_t>(image.width()) * (image.bitsPerPixel() / 8);
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* row = image.pixels() + y * image.stride();
        bytes.insert(bytes.end(), row, row + used);
    }
    return bytes;
}

struct FormCase {
    const char* name;
    int width;
    int height;
    PngForm form;
};
KICKOFF_CASE_NAME(FormCase, name)

class PlainPngTest : public testing::TestWithParam<FormCase> {};

TEST_P(PlainPngTest, DecodesWithoutGdiplusWhatGdiplusGives)
{
    const FormCase& c = GetParam();
    const std::string png = EncodePng(Gradient(c.width, c.height), c.form);
    const std::unique_ptr<SkinImage> plain = DecodePlainPng(Bytes(png), png.size());
    ASSERT_TRUE(plain);
    const std::unique_ptr<SkinImage> gdiplus = DecodeWithGdiplus(Bytes(png), png.size());
    ASSERT_TRUE(gdiplus) << GetLastError();
    EXPECT_EQ(plain->width(), c.width);
    EXPECT_EQ(plain->height(), c.height);
    EXPECT_EQ(plain->bitsPerPixel(), gdiplus->bitsPerPixel());
    EXPECT_EQ(plain->hasAlpha(), gdiplus->hasAlpha());
    EXPECT_EQ(plain->hasAlpha(), c.form.alpha);
    EXPECT_EQ(Rows(*plain), Rows(*gdiplus));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PlainPngTest,
    testing::Values(FormCase{"rgba_unfiltered", 7, 5, PngForm{true, {0}}},
                    FormCase{"rgba_sub", 7, 5, PngForm{true, {1}}},
                    FormCase{"rgba_up", 7, 5, PngForm{true, {2}}},
                    FormCase{"rgba_average", 7, 5, PngForm{true, {3}}},
                    FormCase{"rgba_paeth", 7, 5, PngForm{true, {4}}},
                    FormCase{"rgba_every_filter_by_turns", 33, 21, PngForm{true, {4, 3, 2, 1, 0}}},
                    // 24-bit rows are padded to whole words: widths 1, 3, 5 leave 1, 3, 1 bytes over.
                    FormCase{"rgb_one_pixel_wide", 1, 9, PngForm{false, {0, 1, 2, 3, 4}}},
                    FormCase{"rgb_three_wide", 3, 4, PngForm{false, {4, 2}}},
                    FormCase{"rgb_every_filter_by_turns", 45, 17, PngForm{false, {1, 2, 3, 4, 0}}},
                    FormCase{"rows_over_several_idat_chunks", 40, 30, PngForm{true, {4}, 5}},
                    // Chunks that change nothing of the pixels: a suggested palette, text, sRGB.
                    FormCase{"with_chunks_that_do_not_change_the_pixels", 6, 6,
                             PngForm{true, {2}, 1, {{"sRGB", std::string(1, '\0')}, {"tEXt", std::string("Title\0x", 7)}}}}));

// A PNG of the plain form with one change.
// What GDI+ then makes of it: an image, none, or its own call that the test does not judge.
enum class Gdiplus { Decodes, Refuses, Decides };

struct LeftCase {
    const char* name;
    std::string (*make)();
    Gdiplus gdiplus;
};
KICKOFF_CASE_NAME(LeftCase, name)

std::string Plain(PngForm form = {})
{
    return EncodePng(Gradient(8, 4), form);
}

// The bytes with the IHDR field at `offset` (from the start of the file) set to `value` and
// the chunk's CRC made right again.
std::string WithHeaderByte(std::string png, std::size_t offset, char value)
{
    png[offset] = value;
    const std::size_t header = 12;  // IHDR's type begins after the signature and the length
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(png.data() + header), 4 + 13));
    for (int i = 0; i < 4; ++i) {
        png[header + 17 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
    }
    return png;
}

class LeftToGdiplusTest : public testing::TestWithParam<LeftCase> {};

TEST_P(LeftToGdiplusTest, IsNotDecodedHere)
{
    const std::string png = GetParam().make();
    EXPECT_FALSE(DecodePlainPng(Bytes(png), png.size()));
    const bool decoded = static_cast<bool>(DecodeImage(Bytes(png), png.size()));
    if (GetParam().gdiplus != Gdiplus::Decides) {
        EXPECT_EQ(decoded, GetParam().gdiplus == Gdiplus::Decodes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LeftToGdiplusTest,
    testing::Values(
        // Chunks GDI+ applies in its own way: it gives the image.
        LeftCase{"gamma", [] { return Plain(PngForm{true, {0}, 1, {{"gAMA", std::string("\0\0\xB1\x8F", 4)}}}); },
                 Gdiplus::Decodes},
        LeftCase{"transparent_colour",
                 [] { return Plain(PngForm{false, {0}, 1, {{"tRNS", std::string("\0\1\0\2\0\3", 6)}}}); },
                 Gdiplus::Decodes},
        // Forms this decoder does not read (their rows here are those of RGBA: GDI+'s call).
        LeftCase{"interlaced", [] { return WithHeaderByte(Plain(), 28, 1); }, Gdiplus::Decides},
        LeftCase{"sixteen_bits_per_channel", [] { return WithHeaderByte(Plain(), 24, 16); }, Gdiplus::Decides},
        LeftCase{"grey", [] { return WithHeaderByte(Plain(), 25, 0); }, Gdiplus::Decides},
        LeftCase{"not_a_png", [] { return std::string("BM\0\0\0\0", 6); }, Gdiplus::Refuses},
        // Damage: GDI+ decides (Wine's reads past a wrong CRC).
        LeftCase{"chunk_crc_wrong",
                 [] {
                     std::string png = Plain();
                     png[29] ^= 0x40;  // IHDR's
                     return png;
                 },
                 Gdiplus::Decides},
        LeftCase{"cut_short", [] { return Plain().substr(0, 60); }, Gdiplus::Refuses},
        LeftCase{"chunk_length_past_the_end",
                 [] {
                     std::string png = Plain();
                     std::memcpy(png.data() + 33, "\xFF\xFF\xFF\xF0", 4);  // the first IDAT's length
                     return png;
                 },
                 Gdiplus::Refuses},
        LeftCase{"no_end_chunk",
                 [] {
                     const std::string png = Plain();
                     return png.substr(0, png.size() - 12);
                 },
                 Gdiplus::Decides},
        LeftCase{"rows_missing", [] { return WithHeaderByte(Plain(), 23, 5); },  // five rows stated, four there
                 Gdiplus::Decides},
        LeftCase{"rows_over", [] { return WithHeaderByte(Plain(), 23, 3); },  // three rows stated, four there
                 Gdiplus::Decides},
        LeftCase{"wider_than_a_skin_may_be", [] { return EncodePng(Picture(kMaxSkinImageSide + 1, 1)); },
                 Gdiplus::Refuses}));

TEST(PlainPngTest, AFilterPngDoesNotDefineIsDamage)
{
    std::string png = EncodePng(Gradient(4, 2), PngForm{true, {5}});
    EXPECT_FALSE(DecodePlainPng(Bytes(png), png.size()));
}

// Set in the environment of the run of a test in a process of its own.
constexpr wchar_t kOwnProcessVariable[] = L"KICKOFF_PLAIN_PNG_OWN_PROCESS";

TEST(PlainPngTest, TheUsualSkinNeedsNoGdiplus)
{
    // The test needs a process in which nothing has loaded GDI+ yet; an earlier case of this
    // program may have. Then the case runs again, alone, in a new process of this program.
    if (GetModuleHandleW(L"gdiplus.dll") != nullptr &&
        GetEnvironmentVariableW(kOwnProcessVariable, nullptr, 0) == 0) {
        wchar_t self[MAX_PATH] = {};
        ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
        ASSERT_TRUE(SetEnvironmentVariableW(kOwnProcessVariable, L"1"));
        RunOptions options;
        options.arguments = {L"--gtest_filter=PlainPngTest.TheUsualSkinNeedsNoGdiplus"};
        const RunResult run = RunProgram(self, options);
        (void)SetEnvironmentVariableW(kOwnProcessVariable, nullptr);
        ASSERT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u) << "the case failed in a process of its own";
        return;
    }
    ASSERT_EQ(GetModuleHandleW(L"gdiplus.dll"), nullptr);
    const std::string png = EncodePng(Gradient(30, 20), PngForm{true, {4, 1}});
    EXPECT_TRUE(DecodeImage(Bytes(png), png.size()));
    EXPECT_EQ(GetModuleHandleW(L"gdiplus.dll"), nullptr);
}

}  // namespace
