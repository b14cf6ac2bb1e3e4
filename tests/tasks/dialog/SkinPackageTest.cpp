/*
 * Checks how skin images are found, unpacked and decoded from a ZIP package, and what is reported
 * when that fails. Tests build an archive in memory with BuildZip, sometimes patch single header
 * fields, write it to a temporary file through OpenWith, and then look entries up with ReadEntry
 * or LoadImage. ReadEntry gives raw bytes, so tests of names use plain text as data; LoadImage
 * also decodes, tries a second name and falls back to a loose file below the current directory.
 * Failures are told apart by the last error code and by the UnreadableEntry filled in on the way.
 */
#include "tasks/dialog/SkinPackage.h"

#include "CaseNames.h"
#include "CodePageRun.h"
#include "GdiplusSession.h"
#include "SkinFiles.h"
#include "TestFiles.h"
#include "base/ScopeExit.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// Four bytes of one pixel before and after; the fourth is the alpha, which stays as it is.
struct PremultiplyCase {
    std::string name;
    std::uint8_t in[4];
    std::uint8_t out[4];
};
KICKOFF_CASE_NAME(PremultiplyCase, name)

class Premultiply : public testing::TestWithParam<PremultiplyCase> {};

// Each colour becomes colour * alpha / 255, rounded down: 200 * 128 / 255 = 100, and with an alpha
// of 1 a colour of 255 gives 1 while 254 gives 0.
TEST_P(Premultiply, ScalesColourByAlphaWithIntegerDivision)
{
    // A copy, because the function changes the pixels in place and the parameter is constant.
    std::uint8_t pixel[4] = {GetParam().in[0], GetParam().in[1], GetParam().in[2], GetParam().in[3]};
    PremultiplyPixels(pixel, 1);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4),
              std::vector<int>(GetParam().out, GetParam().out + 4));
}

INSTANTIATE_TEST_SUITE_P(Pixels, Premultiply,
                         testing::Values(PremultiplyCase{"half", {200, 100, 50, 128}, {100, 50, 25, 128}},
                                         PremultiplyCase{"transparent", {200, 100, 50, 0}, {0, 0, 0, 0}},
                                         PremultiplyCase{"opaque", {200, 100, 50, 255}, {200, 100, 50, 255}},
                                         PremultiplyCase{"rounds_down", {255, 1, 254, 1}, {1, 0, 0, 1}}));

// Pixel (x, y) of a decoded image as blue, green, red, alpha.
std::vector<int> PixelAt(const SkinImage& image, int x, int y)
{
    const std::uint8_t* p = image.pixels() + y * image.stride() + x * (image.bitsPerPixel() / 8);
    std::vector<int> bgra(p, p + 3);
    // A 24-bit pixel has no alpha byte; reading p[3] would take the next pixel's blue or go past
    // the row. It is reported as opaque.
    bgra.push_back(image.bitsPerPixel() == 32 ? p[3] : 255);
    return bgra;
}

// Every test gets its own folder and a package that is not open yet. The parameterised fixtures
// below derive from this one to share OpenWith and the package.
class SkinPackageTest : public testing::Test {
protected:
    // Runs once for each suite that uses this fixture or one derived from it; only the first call
    // in the program starts GDI+.
    static void SetUpTestSuite() { StartGdiplusOnce(); }

    // Writes the archive over the same file and opens it, also when the package is open already,
    // as several tests do. Open comes last, so its error code is still there for a caller that
    // checks GetLastError.
    [[nodiscard]] bool OpenWith(const std::string& bytes)
    {
        WriteBytes(path, bytes);
        return package.Open(path);
    }

    TempDir dir;
    // Must be declared after dir, whose path it uses when it is initialised.
    std::wstring path = dir / L"Res.dat";
    SkinPackage package;
};

// The picture is given as red, green, blue, alpha and read back as blue, green, red, alpha: {50,
// 100, 200, 128} becomes {100, 50, 25, 128} after scaling by 128 / 255. The opaque picture comes
// back with 24 bits and only its order changed.
TEST_F(SkinPackageTest, DecodesAlphaPicturesPremultipliedAndOpaqueOnesWithoutAlpha)
{
    Picture translucent(3, 2, Rgba{50, 100, 200, 128});
    // A fully transparent pixel must lose its colour too, since anything times 0 is 0.
    translucent.at(2, 1) = Rgba{10, 20, 30, 0};
    ASSERT_TRUE(OpenWith(BuildZip({{"Skin/a.png", EncodePng(translucent)},
                                   {"Skin/b.png", EncodePng(Picture(2, 2, Rgba{1, 2, 3, 255}), false), false}})));
    const auto alpha = package.LoadImage(L"Skin/a.png");
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->width(), 3);
    EXPECT_EQ(alpha->height(), 2);
    EXPECT_EQ(alpha->bitsPerPixel(), 32);
    EXPECT_TRUE(alpha->hasAlpha());
    EXPECT_EQ(PixelAt(*alpha, 0, 0), (std::vector<int>{100, 50, 25, 128}));
    EXPECT_EQ(PixelAt(*alpha, 2, 1), (std::vector<int>{0, 0, 0, 0}));

    const auto opaque = package.LoadImage(L"Skin/b.png");
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->hasAlpha());
    EXPECT_EQ(opaque->bitsPerPixel(), 24);
    EXPECT_EQ(PixelAt(*opaque, 1, 1), (std::vector<int>{3, 2, 1, 255}));
}

TEST_F(SkinPackageTest, FindsNamesWithoutRegardToTheCaseOfLettersOnly)
{
    ASSERT_TRUE(OpenWith(BuildZip({{"SKIN/BACKGROUND.PNG", EncodePng(Picture(4, 4))}})));
    EXPECT_TRUE(package.LoadImage(L"Skin/background.png"));
    EXPECT_TRUE(package.LoadImage(L"skin/Background.PNG"));
    // A backslash counts as a slash; every other character must match exactly.
    EXPECT_TRUE(package.LoadImage(L"Skin\\background.png"));
    EXPECT_FALSE(package.LoadImage(L"Skin_background.png"));
}

// The bytes of `text` in code page `codePage` (936, or CP_UTF8), as an archiver stores a name.
std::string InCodePage(UINT codePage, const std::wstring& text)
{
    // Four bytes for each UTF-16 unit is more than either encoding needs: UTF-8 takes at most
    // three for one unit and code page 936 at most two.
    std::string bytes(text.size() * 4, '\0');
    // The last two arguments stay null because the call fails for CP_UTF8 if a default character
    // is passed.
    const int length = WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, nullptr);
    // A failed conversion returns 0 and so gives an empty name; otherwise the spare bytes are cut
    // off.
    bytes.resize(static_cast<std::size_t>(std::max(length, 0)));
    return bytes;
}

// One entry stored under a name as some archiver writes it, looked up by a name the launcher
// uses. Every row runs in the test prefix's Western code page (1252).
struct NameFormCase {
    std::string name;
    // The name's bytes exactly as they stand in the archive; flags says in which encoding they are
    // to be read.
    std::string stored;
    std::uint16_t flags;
    std::wstring lookedUp;
    bool found;
};
KICKOFF_CASE_NAME(NameFormCase, name)

class EntryNameForm : public SkinPackageTest, public testing::WithParamInterface<NameFormCase> {};

TEST_P(EntryNameForm, IsFoundOnlyWhenItSpellsTheNameLookedUp)
{
    // Stops a row that would otherwise pass or fail for the wrong reason: the same byte above 0x7F
    // is another character in another code page.
    ASSERT_EQ(GetACP(), 1252u) << "the rows' names without the UTF-8 flag are in the Western code page";
    ASSERT_TRUE(OpenWith(BuildZip({{GetParam().stored, "the entry's bytes", false, GetParam().flags}})));
    std::vector<std::uint8_t> bytes;
    // Clears the code, so that the value checked below must come from this lookup.
    SetLastError(0);
    EXPECT_EQ(package.ReadEntry(GetParam().lookedUp, bytes), GetParam().found);
    if (GetParam().found) {
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the entry's bytes");
    } else {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        // A failed lookup must not leave bytes behind that a caller could take for the entry.
        EXPECT_TRUE(bytes.empty());
    }
}

// These constants are built from one another, and within one source file they are initialised from
// top to bottom, so their order matters.
const std::wstring kBackgroundChinese = kBackgroundImage.first;  // Skin/背景.png
const std::string kBackgroundUtf8 = InCodePage(CP_UTF8, kBackgroundChinese);
const std::string kBackgroundGbk = "Skin/\xB1\xB3\xBE\xB0.png";  // 背景 in code page 936
// "Skin/" and 250 bytes of UTF-8 (83 three-byte characters and one letter): 255 bytes.
const std::wstring kLongChinese = L"Skin/" + std::wstring(83, L'\x80CC') + L"a";

// Works byte by byte. That cannot split a character in the encodings used here: the later bytes of
// a UTF-8 character are 0x80 or above, and the second byte of a code page 936 character is 0x40 or
// above, so neither is ever a slash.
std::string Backslashed(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// The bytes E8 83 8C E6 99 AF are two Chinese characters in UTF-8 but six letters and signs in
// code page 1252, so without the flag only the six-character name finds them. The longest name
// found has 5 + 83 * 3 + 1 = 255 bytes; one more letter is too many. The overlong slash is written
// as two literals because the b of background is a hexadecimal digit and would join the escape
// before it. The name with a NUL needs its length of 24 spelled out, or it would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Skin, EntryNameForm,
    testing::Values(
        // Forms read before: slashes, letters a-z in any case, the seat's code page.
        NameFormCase{"slashes", "Skin/background.png", 0, L"Skin/background.png", true},
        NameFormCase{"upper_case", "SKIN/BACKGROUND.PNG", 0, L"skin/Background.png", true},
        NameFormCase{"western_letter", "Skin/caf\xE9.png", 0, L"Skin/caf\xE9.png", true},
        NameFormCase{"western_letter_keeps_its_case", "Skin/CAF\xC9.png", 0, L"Skin/caf\xE9.png", false},
        NameFormCase{"other_bytes_exactly", "Skin/background.png", 0, L"Skin/background_png", false},
        // Backslashes, as some Windows archivers write names.
        NameFormCase{"backslashes", "Skin\\background.png", 0, L"Skin/background.png", true},
        NameFormCase{"backslashes_upper_case", "SKIN\\BACKGROUND.PNG", 0, L"Skin/background.png", true},
        NameFormCase{"backslash_doubled_is_not_one_slash", "Skin\\\\background.png", 0, L"Skin/background.png", false},
        // The UTF-8 flag: the name is compared as UTF-8, whatever the seat's code page.
        NameFormCase{"utf8_flag_chinese", kBackgroundUtf8, kZipUtf8Name, kBackgroundChinese, true},
        NameFormCase{"utf8_flag_chinese_with_backslashes", Backslashed(kBackgroundUtf8), kZipUtf8Name,
                     kBackgroundChinese, true},
        NameFormCase{"utf8_flag_upper_case", InCodePage(CP_UTF8, L"SKIN/\x80CC\x666F.PNG"), kZipUtf8Name,
                     kBackgroundChinese, true},
        NameFormCase{"utf8_flag_ascii", "Skin/background.png", kZipUtf8Name, L"Skin/background.png", true},
        NameFormCase{"utf8_flag_western_letter", "Skin/caf\xC3\xA9.png", kZipUtf8Name, L"Skin/caf\xE9.png", true},
        NameFormCase{"utf8_flag_255_bytes", InCodePage(CP_UTF8, kLongChinese), kZipUtf8Name, kLongChinese, true},
        NameFormCase{"utf8_flag_256_bytes", InCodePage(CP_UTF8, kLongChinese + L"b"), kZipUtf8Name,
                     kLongChinese + L"b", false},
        // Bytes that are not the name looked up in the encoding their flag names.
        NameFormCase{"utf8_bytes_without_the_flag", kBackgroundUtf8, 0, kBackgroundChinese, false},
        NameFormCase{"utf8_bytes_without_the_flag_read_as_western", kBackgroundUtf8, 0,
                     L"Skin/\x00E8\x0192\x0152\x00E6\x2122\x00AF.png", true},
        NameFormCase{"code_page_936_bytes_in_the_western_code_page", kBackgroundGbk, 0, kBackgroundChinese, false},
        NameFormCase{"code_page_936_bytes_with_the_flag", kBackgroundGbk, kZipUtf8Name, kBackgroundChinese, false},
        NameFormCase{"utf8_flag_overlong_slash", "Skin\xC0\xAF" "background.png", kZipUtf8Name,
                     L"Skin/background.png", false},
        NameFormCase{"utf8_flag_cut_character", "Skin/\xE8\x83.png", kZipUtf8Name, L"Skin/\x80CC.png", false},
        NameFormCase{"nul_inside_the_name", std::string("Skin/background.png\0.png", 24), 0, L"Skin/background.png",
                     false},
        NameFormCase{"question_marks_for_chinese", "Skin/??.png", 0, kBackgroundChinese, false}));

// The image in a package laid out as one archiver or another writes it: every check on the
// way to its bytes lets each of them through.
struct ReadableFormCase {
    std::string name;
    // A function of the PNG, so that the test encodes the picture once and the case only decides
    // how the archive is laid out.
    std::function<std::string(const std::string& png)> package;  // holds the background as `png`
};
KICKOFF_CASE_NAME(ReadableFormCase, name)

class ReadableForm : public SkinPackageTest, public testing::WithParamInterface<ReadableFormCase> {};

TEST_P(ReadableForm, GivesTheImage)
{
    const std::string png = EncodePng(Picture(40, 30, Rgba{9, 9, 9, 255}));
    ASSERT_TRUE(OpenWith(GetParam().package(png)));
    // Filled with old values on purpose: a successful load must clear them, not just leave the
    // argument alone.
    UnreadableEntry unreadable{L"stale", true, 0};
    // Both names of the background are tried, so the case stored under the Chinese name and those
    // stored under the English one share this test.
    const auto image = package.LoadImage(kBackgroundImage, &unreadable);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 40);
    EXPECT_FALSE(unreadable.found());
}

// The entry under the background's second name, deflated unless the caller asks for it to be
// stored.
ZipEntry Background(const std::string& png, bool deflate = true)
{
    return ZipEntry{"Skin/background.png", png, deflate};
}

// Takes the entry by value, lets the function change that copy and returns it, so that a case can
// be written as one expression.
ZipEntry With(ZipEntry entry, const std::function<void(ZipEntry&)>& change)
{
    change(entry);
    return entry;
}

// Info-ZIP's extended time stamp (UT) and Unix owner (ux) fields, as `zip` writes them.
const std::string kInfoZipExtra("UT\x05\x00\x01\x00\x00\x00\x00ux\x0B\x00\x01\x04\xE8\x03\x00\x00\x04\xE8\x03\x00\x00", 24);
// 2 + 998 = 1000 bytes in front of the archive, which moves every record by that much.
const std::string kStub = "MZ" + std::string(998, 'x');  // a self-extractor's program

// The first cases differ from a plain archive in one respect; later ones combine several, because
// a reader may handle each alone and still go wrong when they meet. The last puts nearly all of
// them together under a UTF-8 name.
INSTANTIATE_TEST_SUITE_P(
    Skin, ReadableForm,
    testing::Values(
        ReadableFormCase{"stored", [](const std::string& png) { return BuildZip({Background(png, false)}); }},
        ReadableFormCase{"deflate", [](const std::string& png) { return BuildZip({Background(png)}); }},
        ReadableFormCase{"deflate_with_the_level_bits_of_zip_9",
                         [](const std::string& png) {
                             // Bits 1 and 2 only tell how hard the archiver tried to compress. A
                             // reader that refused every flag it does not use would turn these
                             // entries away.
                             return BuildZip({With(Background(png), [](ZipEntry& e) { e.flags = 0x0002; })});
                         }},
        ReadableFormCase{"deflate_with_the_level_bits_of_zip_1",
                         [](const std::string& png) {
                             return BuildZip({With(Background(png), [](ZipEntry& e) { e.flags = 0x0006; })});
                         }},
        ReadableFormCase{"data_descriptor",
                         [](const std::string& png) {
                             // With a data descriptor the sizes and the checksum follow the data,
                             // so the local header cannot be relied on for them; the central
                             // directory has them.
                             return BuildZip({With(Background(png), [](ZipEntry& e) { e.dataDescriptor = true; })});
                         }},
        ReadableFormCase{"stored_with_a_data_descriptor",
                         [](const std::string& png) {
                             // Stored data has no end mark of its own, unlike a deflate stream, so
                             // its length has to come from the directory.
                             return BuildZip(
                                 {With(Background(png, false), [](ZipEntry& e) { e.dataDescriptor = true; })});
                         }},
        ReadableFormCase{"zip64_entry",
                         [](const std::string& png) {
                             // In a ZIP64 entry the 32-bit fields can hold only a marker, and the
                             // real values stand in an extra field.
                             return BuildZip({With(Background(png), [](ZipEntry& e) { e.zip64 = true; })});
                         }},
        ReadableFormCase{"zip64_entry_and_end_record",
                         [](const std::string& png) {
                             ZipLayout layout;
                             layout.zip64End = true;
                             return BuildZip({With(Background(png), [](ZipEntry& e) { e.zip64 = true; })}, layout);
                         }},
        ReadableFormCase{"zip64_written_to_a_pipe",
                         [](const std::string& png) {
                             ZipLayout layout;
                             layout.zip64End = true;
                             return BuildZip({With(Background(png),
                                                   [](ZipEntry& e) {
                                                       // The local header now carries a ZIP64 field as well
                                                       // as the Info-ZIP ones, and the sizes follow the
                                                       // data, so its extra area has to be skipped by its
                                                       // stated length.
                                                       e.zip64 = true;
                                                       e.dataDescriptor = true;
                                                       e.localExtra = kInfoZipExtra;
                                                   })},
                                             layout);
                         }},
        ReadableFormCase{"info_zip_extra_fields",
                         [](const std::string& png) {
                             // The extra bytes are put in the local header, and the data begins
                             // after them. A start worked out from the name's length alone would
                             // be 24 bytes too early.
                             return BuildZip({With(Background(png), [](ZipEntry& e) { e.localExtra = kInfoZipExtra; })});
                         }},
        ReadableFormCase{"stub_before_counted_in_the_offsets",
                         [](const std::string& png) {
                             // Here the offsets already include the 1000 bytes of the stub, so
                             // they can be used as positions in the file.
                             ZipLayout layout;
                             layout.stub = kStub;
                             return BuildZip({Background(png)}, layout);
                         }},
        ReadableFormCase{"stub_before_not_counted_in_the_offsets",
                         [](const std::string& png) {
                             ZipLayout layout;
                             layout.stub = kStub;
                             // The offsets now count from the start of the archive proper, so each
                             // is 1000 too small as a position in the file. The reader has to find
                             // that difference itself.
                             layout.stubInOffsets = false;
                             return BuildZip({With(Background(png), [](ZipEntry& e) { e.localExtra = kInfoZipExtra; })},
                                             layout);
                         }},
        ReadableFormCase{"archive_comment",
                         [](const std::string& png) {
                             ZipLayout layout;
                             // The comment follows the end record, so the record begins 22 + 17 =
                             // 39 bytes before the end of the file and has to be searched for.
                             layout.comment = "skin for the demo";
                             return BuildZip({Background(png)}, layout);
                         }},
        ReadableFormCase{"folder_entries",
                         [](const std::string& png) {
                             // Folders are entries without data. They must be passed over, and the
                             // image is the second entry here, not the first.
                             return BuildZip({{"Skin/", "", false}, Background(png), {"Skin/sub/", "", false}});
                         }},
        ReadableFormCase{"everything_at_once_under_a_flagged_chinese_name",
                         [](const std::string& png) {
                             ZipLayout layout;
                             layout.stub = kStub;
                             layout.stubInOffsets = false;
                             layout.comment = "x";
                             ZipEntry entry{Backslashed(kBackgroundUtf8), png, true, kZipUtf8Name | 0x0002};
                             entry.dataDescriptor = true;
                             entry.zip64 = true;
                             entry.localExtra = kInfoZipExtra;
                             return BuildZip({{"Skin\\", "", false}, entry}, layout);
                         }}));

// Slash and backslash spellings count as the same name, so two entries match each lookup. The
// order in the archive decides, not which spelling is closer to the one asked for.
TEST_F(SkinPackageTest, TheFirstEntryOfTheNameWinsWhateverItsForm)
{
    ASSERT_TRUE(OpenWith(BuildZip({{"Skin\\background.png", "first", false},
                                   {"Skin/background.png", "second", false},
                                   {kBackgroundUtf8, "third", false, kZipUtf8Name},
                                   {Backslashed(kBackgroundUtf8), "fourth", false, kZipUtf8Name}})));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(package.ReadEntry(L"Skin/background.png", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first");
    ASSERT_TRUE(package.ReadEntry(kBackgroundChinese, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "third");
}

// The seat's code page where it is 936: names without the UTF-8 flag are read in it, as
// before, now also with backslashes; names with the flag as UTF-8.
TEST_F(SkinPackageTest, InTheChineseCodePageNamesWithoutTheFlagAreReadInIt)
{
    // The rest depends on code page 936; where the helper returns false, nothing further is
    // checked in this process.
    if (!InChineseCodePage()) {
        return;
    }
    const SkinImageNames images[] = {kButtonStripImage, kBackgroundImage, kMinimiseImage, kMaximiseImage, kCloseImage};
    struct Form {
        const char* what;
        UINT codePage;
        bool backslashes;
        std::uint16_t flags;
    };
    for (const Form& form : {Form{"code page 936", 936, false, 0}, Form{"code page 936, backslashes", 936, true, 0},
                             Form{"UTF-8 flag", CP_UTF8, false, kZipUtf8Name},
                             Form{"UTF-8 flag, backslashes", CP_UTF8, true, kZipUtf8Name}}) {
        // All five images go into one package, so that a name matched to the wrong entry shows up
        // as well as one not found.
        std::vector<ZipEntry> entries;
        for (const SkinImageNames& image : images) {
            const std::string stored = InCodePage(form.codePage, image.first);
            // The data of each entry is its image's second name, so the bytes read back tell which
            // entry was found.
            entries.push_back(
                {form.backslashes ? Backslashed(stored) : stored, Narrow(image.second), false, form.flags});
        }
        ASSERT_TRUE(OpenWith(BuildZip(entries)));
        for (const SkinImageNames& image : images) {
            std::vector<std::uint8_t> bytes;
            EXPECT_TRUE(package.ReadEntry(image.first, bytes)) << form.what << ": " << Narrow(image.first);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Narrow(image.second)) << form.what;
        }
    }
    // Each spelling only with its own flag.
    ASSERT_TRUE(OpenWith(BuildZip({{kBackgroundUtf8, "utf8", false}, {kBackgroundGbk, "936", false, kZipUtf8Name}})));
    std::vector<std::uint8_t> bytes;
    // The UTF-8 bytes lack the flag and the code page 936 bytes carry it, so read as their flags
    // say, neither spells the name.
    EXPECT_FALSE(package.ReadEntry(kBackgroundChinese, bytes));
    // A byte 0x5C that ends a character of code page 936 is part of it, not a backslash: 乗 is
    // 81 5C. And a trailing byte that is a letter keeps its case: 丄 is 81 41, 乤 81 61.
    ASSERT_TRUE(OpenWith(BuildZip({{"Skin/\x81\x5C.png", "5C", false}, {"Skin/\x81\x61.png", "61", false}})));
    EXPECT_TRUE(package.ReadEntry(L"Skin/\x4E57.png", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "5C");
    // The name asked for is 81 41 and the entry stored is 81 61. Lowering case byte by byte would
    // turn one into the other and find the wrong character.
    EXPECT_FALSE(package.ReadEntry(L"Skin/\x4E04.png", bytes));
    EXPECT_TRUE(package.ReadEntry(L"Skin/\x4E64.png", bytes));
}

// The package holds the second name's entry first, so this shows that the order of the names asked
// for decides, not the order in the archive. The widths 5 and 7 tell which picture came back.
TEST_F(SkinPackageTest, FirstNameWinsOverTheSecond)
{
    ASSERT_TRUE(OpenWith(BuildZip({{"Skin/close.png", EncodePng(Picture(7, 7))},
                                   {"Skin/min.png", EncodePng(Picture(5, 5))}})));
    const auto image = package.LoadImage(SkinImageNames{L"Skin/min.png", L"Skin/close.png"});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 5);
    const auto second = package.LoadImage(SkinImageNames{L"Skin/none.png", L"Skin/close.png"});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->width(), 7);
}

// Loose files are looked for below the current directory, so the test moves into its temporary
// folder. The picture there is 9 wide, which the package cannot supply.
TEST_F(SkinPackageTest, LooseFileServesANameThePackageLacksOrCannotDecode)
{
    CreateDirectoryW((dir / L"Skin").c_str(), nullptr);
    WriteBytes(dir / L"Skin\\background.png", EncodePng(Picture(9, 4)));
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(dir.path().c_str()));
    // Goes back on every way out, including a failed assertion. It also runs before the fixture
    // removes its folder, which Windows does not allow while it is the current directory.
    auto restore = ScopeExit([&] { SetCurrentDirectoryW(previous); });

    // Without a package the loose file is used.
    auto loose = package.LoadImage(L"Skin/background.png");
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->width(), 9);
    // With a package whose entry does not decode, likewise.
    ASSERT_TRUE(OpenWith(BuildZip({{"Skin/background.png", "not a picture"}})));
    // The entry is found and read this time, but its bytes are no picture: a failed decode must
    // lead on to the loose file just as a failed lookup does.
    loose = package.LoadImage(L"Skin/background.png");
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->width(), 9);
}

// Packages that must yield no image, with the check on the package itself.
struct BadPackageCase {
    std::string name;
    // A function, so that an archive is built only when its test runs; one of them needs 100 MB of
    // input.
    std::function<std::string()> bytes;
    bool opens;  // whether it is still read as a ZIP archive
};
KICKOFF_CASE_NAME(BadPackageCase, name)

std::string GoodZip()
{
    // One valid entry whose picture loads when nothing is changed. The helpers below damage a copy
    // in one place, so a refusal can be traced to that change.
    return BuildZip({{"Skin/background.png", EncodePng(Picture(40, 30, Rgba{9, 9, 9, 255}))}});
}

std::string WithStatedSize(std::string zip, std::uint32_t size)
{
    // The uncompressed size stands 24 bytes into the central record. Only this statement changes;
    // the data and the local header stay as they were.
    PutLe32(zip, CentralRecordOffset(zip, 0) + 24, size);
    return zip;
}

class BadPackage : public SkinPackageTest, public testing::WithParamInterface<BadPackageCase> {};

// The two results are separate: an archive can open with an entry that is of no use, and a package
// that did not open must still answer LoadImage with no image. This relies on there being no loose
// Skin/background.png below the current directory.
TEST_P(BadPackage, GivesNoImageAndDoesNotCrash)
{
    EXPECT_EQ(OpenWith(GetParam().bytes()), GetParam().opens);
    EXPECT_FALSE(package.LoadImage(L"Skin/background.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Skin, BadPackage,
    testing::Values(
        BadPackageCase{"zero_bytes", [] { return std::string(); }, false},
        BadPackageCase{"not_a_zip", [] { return std::string(5000, 'x'); }, false},
        BadPackageCase{"cut_before_its_directory", [] { return GoodZip().substr(0, GoodZip().size() / 2); }, false},
        BadPackageCase{"entry_cut_short",
                       [] {
                           // The data of the single entry is zeroed out past its start: inflate fails.
                           std::string zip = GoodZip();
                           const std::size_t central = CentralRecordOffset(zip, 0);
                           // The fixed local header of 30 bytes and the name of 19 end at 49, so
                           // starting at 60 leaves the header whole and a little real data before
                           // the zeros. Stopping at the directory keeps the archive readable, so
                           // it still opens.
                           for (std::size_t i = 60; i < central; ++i) {
                               zip[i] = 0;
                           }
                           return zip;
                       },
                       true},
        BadPackageCase{"stated_size_far_beyond_the_file", [] { return WithStatedSize(GoodZip(), 12u << 20); }, true},
        BadPackageCase{"stated_size_near_4_GiB", [] { return WithStatedSize(GoodZip(), 0xFFFFFFFFu); }, true},
        BadPackageCase{"empty_entry", [] { return BuildZip({{"Skin/background.png", ""}}); }, true},
        BadPackageCase{"png_that_does_not_decode",
                       [] {
                           std::string png = EncodePng(Picture(40, 30));
                           // The closing chunk of a PNG takes 12 bytes, so cutting 20 also damages
                           // the chunk before it. The archive is built afterwards and is itself
                           // correct; only the picture fails.
                           png.resize(png.size() - 20);
                           return BuildZip({{"Skin/background.png", png}});
                       },
                       true},
        BadPackageCase{"picture_wider_than_a_skin_may_be",
                       [] { return BuildZip({{"Skin/background.png", EncodePng(Picture(kMaxSkinImageSide + 1, 1))}}); },
                       true},
        BadPackageCase{"entry_of_100_MB",
                       [] { return BuildZip({{"Skin/background.png", std::string(100u << 20, '\0')}}); }, true},
        BadPackageCase{"local_header_says_bzip2_where_the_directory_says_deflate",
                       [] {
                           std::string zip = GoodZip();
                           // Only the local copy of the method changes, to 12. The directory still
                           // names a method the launcher reads, so trusting it alone would not
                           // notice the disagreement.
                           PutLe16(zip, LocalHeaderOffset(zip, 0) + kLocalMethod, 12);
                           return zip;
                       },
                       true}));

TEST_F(SkinPackageTest, EntryLargerThanTheLimitIsRefusedBeforeItIsRead)
{
    // One byte over the limit, the smallest size that has to be refused.
    ASSERT_TRUE(OpenWith(BuildZip({{"Skin/big.png", std::string(kMaxSkinEntryBytes + 1, '\0')}})));
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(package.ReadEntry(L"Skin/big.png", bytes));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(SkinPackageTest, PackageOfFourGibibytesLessOneIsRefusedWithoutReadingIt)
{
    // A sparse file: its size would wrap the size-plus-one buffer to nothing.
    {
        // The inner block closes this handle before Open is called. It was opened without sharing,
        // so while it lasts Open would fail with a sharing error instead of the one expected.
        UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        DWORD returned = 0;
        // The result is not checked, because being sparse only saves disk space and time; the size
        // set below is what the test needs.
        DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER end{};
        // 0xFFFFFFFF is the largest size 32 bits can hold; adding 1 to it in 32 bits gives 0.
        end.QuadPart = 0xFFFFFFFFll;
        ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(file.get()));
    }
    auto remove = ScopeExit([&] { DeleteFileW(path.c_str()); });
    EXPECT_FALSE(package.Open(path));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_FALSE(package.isOpen());
}

TEST_F(SkinPackageTest, NamesTheCodePageCannotSpellOrLongerThan255BytesAreNotFound)
{
    const std::string longest = "Skin/" + std::string(250, 'a');  // 255 bytes
    ASSERT_TRUE(OpenWith(BuildZip({{"Skin/??.png", EncodePng(Picture(4, 4))},
                                   {longest, EncodePng(Picture(4, 4))},
                                   {longest + "b", EncodePng(Picture(4, 4))}})));
    std::vector<std::uint8_t> bytes;
    // Copying char by char into a wide string is enough here, because the name is plain ASCII.
    EXPECT_TRUE(package.ReadEntry(std::wstring(longest.begin(), longest.end()), bytes));
    // An entry with this name of 256 bytes is in the package, so the lookup fails because of the
    // length and not because nothing matches.
    EXPECT_FALSE(package.ReadEntry(std::wstring(longest.begin(), longest.end()) + L"b", bytes));
    // Where the code page has no Chinese, the name must not turn into "?" stand-ins that
    // match another entry.
    if (GetACP() == 1252) {
        // Converted to code page 1252 the two characters would become two question marks, exactly
        // the name of the first entry. In code page 936 they have bytes of their own, so the check
        // is made only here.
        EXPECT_FALSE(package.ReadEntry(L"Skin/背景.png", bytes));
    }
}

// Entries that are in the package but that the launcher cannot read: said as such, with the
// method named, and never read as if they were plain.
struct UnreadableCase {
    std::string name;
    std::function<std::string()> bytes;  // a package holding Skin/background.png so
    DWORD error;
    bool encrypted;
    std::uint16_t method;
    std::wstring words;
};
KICKOFF_CASE_NAME(UnreadableCase, name)

// A background entry written with `flags` and `method` in both headers; its data is a PNG,
// so that reading it as plain would give an image.
std::string BackgroundAs(std::uint16_t flags, int method)
{
    // The data is left as the bare PNG whatever method the headers state. If the flags or the
    // method were ignored, a picture would come out and the test would fail.
    ZipEntry entry{"Skin/background.png", EncodePng(Picture(40, 30)), false, flags, method};
    return BuildZip({entry});
}

// GoodZip with one field of its one entry's central record or local header changed.
std::string GoodZipWith(bool central, std::size_t field, std::uint16_t value)
{
    std::string zip = GoodZip();
    // The field is an offset within the chosen record, and the two kinds of record place the same
    // field differently, so it must be a kCentral constant for one and a kLocal constant for the
    // other.
    PutLe16(zip, (central ? CentralRecordOffset(zip, 0) : LocalHeaderOffset(zip, 0)) + field, value);
    return zip;
}

const std::wstring kEncrypted = L"in the package but encrypted";

class UnreadableEntryTest : public SkinPackageTest, public testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableEntryTest, IsReportedForWhatItIsAndGivesNoImage)
{
    ASSERT_TRUE(OpenWith(GetParam().bytes()));
    std::vector<std::uint8_t> bytes;
    UnreadableEntry unreadable;
    // Asked for with another case and a backslash, which also shows that the report gives the name
    // as the caller wrote it and not as the archive stores it.
    EXPECT_FALSE(package.ReadEntry(L"skin\\BACKGROUND.png", bytes, &unreadable));
    EXPECT_EQ(GetLastError(), GetParam().error);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(unreadable.name, L"skin\\BACKGROUND.png");
    EXPECT_EQ(unreadable.encrypted, GetParam().encrypted);
    // For an encrypted entry the method is left out of the comparison, since the encryption alone
    // is reason enough to refuse it.
    if (!GetParam().encrypted) {
        EXPECT_EQ(unreadable.method, GetParam().method);
    }
    EXPECT_EQ(DescribeUnreadable(unreadable), GetParam().words);

    // By the launcher's two names: the first is not there, the second cannot be read.
    EXPECT_FALSE(package.LoadImage(kBackgroundImage, &unreadable));
    EXPECT_EQ(GetLastError(), GetParam().error);
    EXPECT_EQ(unreadable.name, kBackgroundImage.second);
    EXPECT_EQ(DescribeUnreadable(unreadable), GetParam().words);
}

// Encryption outranks the method: an entry both encrypted and packed with bzip2 is reported as
// encrypted. Method 99 counts as encrypted even without the flag. Methods without a known name are
// given by number, up to 65535, the largest a 16-bit field can hold.
INSTANTIATE_TEST_SUITE_P(
    Skin, UnreadableEntryTest,
    testing::Values(
        UnreadableCase{"encrypted_stored", [] { return BackgroundAs(kZipEncrypted, 0); }, ERROR_FILE_ENCRYPTED, true, 0,
                       kEncrypted},
        UnreadableCase{"encrypted_deflate", [] { return BackgroundAs(kZipEncrypted, 8); }, ERROR_FILE_ENCRYPTED, true,
                       8, kEncrypted},
        UnreadableCase{"strong_encryption", [] { return BackgroundAs(kZipEncrypted | 0x40, 8); }, ERROR_FILE_ENCRYPTED,
                       true, 8, kEncrypted},
        UnreadableCase{"winzip_aes", [] { return BackgroundAs(kZipEncrypted, 99); }, ERROR_FILE_ENCRYPTED, true, 99,
                       kEncrypted},
        UnreadableCase{"winzip_aes_method_without_the_flag", [] { return BackgroundAs(0, 99); }, ERROR_FILE_ENCRYPTED,
                       true, 99, kEncrypted},
        UnreadableCase{"encrypted_and_bzip2", [] { return BackgroundAs(kZipEncrypted, 12); }, ERROR_FILE_ENCRYPTED,
                       true, 12, kEncrypted},
        UnreadableCase{"bzip2", [] { return BackgroundAs(0, 12); }, ERROR_NOT_SUPPORTED, false, 12,
                       L"in the package but compressed with bzip2 (method 12), which the launcher does not read"},
        UnreadableCase{"lzma", [] { return BackgroundAs(0, 14); }, ERROR_NOT_SUPPORTED, false, 14,
                       L"in the package but compressed with LZMA (method 14), which the launcher does not read"},
        UnreadableCase{"deflate64", [] { return BackgroundAs(0, 9); }, ERROR_NOT_SUPPORTED, false, 9,
                       L"in the package but compressed with Deflate64 (method 9), which the launcher does not read"},
        UnreadableCase{"ppmd", [] { return BackgroundAs(0, 98); }, ERROR_NOT_SUPPORTED, false, 98,
                       L"in the package but compressed with PPMd (method 98), which the launcher does not read"},
        UnreadableCase{"method_without_a_name", [] { return BackgroundAs(0, 77); }, ERROR_NOT_SUPPORTED, false, 77,
                       L"in the package but compressed with method 77, which the launcher does not read"},
        UnreadableCase{"method_65535", [] { return BackgroundAs(0, 0xFFFF); }, ERROR_NOT_SUPPORTED, false, 0xFFFF,
                       L"in the package but compressed with method 65535, which the launcher does not read"},
        // The two records of one entry disagree, as in a hostile file: the data is not read
        // as plain when either calls it encrypted, nor as stored when the directory names
        // another method.
        UnreadableCase{"only_the_local_header_says_encrypted",
                       [] { return GoodZipWith(false, kLocalFlags, kZipEncrypted); }, ERROR_FILE_ENCRYPTED, true, 8,
                       kEncrypted},
        UnreadableCase{"only_the_directory_says_encrypted",
                       [] { return GoodZipWith(true, kCentralFlags, kZipEncrypted); }, ERROR_FILE_ENCRYPTED, true, 8,
                       kEncrypted},
        UnreadableCase{"only_the_directory_says_bzip2", [] { return GoodZipWith(true, kCentralMethod, 12); },
                       ERROR_NOT_SUPPORTED, false, 12,
                       L"in the package but compressed with bzip2 (method 12), which the launcher does not read"},
        UnreadableCase{"only_the_local_header_says_encrypted_past_a_stub_and_extra_fields",
                       [] {
                           ZipLayout layout;
                           layout.stub = kStub;
                           ZipEntry entry = Background(EncodePng(Picture(40, 30)));
                           entry.zip64 = true;
                           entry.dataDescriptor = true;
                           entry.localExtra = kInfoZipExtra;
                           std::string zip = BuildZip({entry}, layout);
                           // The entry is the first one, so its local header begins right after
                           // the stub. The whole flags field is overwritten, so the bit for the
                           // data descriptor, 0x0008, has to be set again along with the
                           // encryption bit.
                           PutLe16(zip, kStub.size() + kLocalFlags, 0x0008 | kZipEncrypted);
                           return zip;
                       },
                       ERROR_FILE_ENCRYPTED, true, 8, kEncrypted},
        // A UTF-8 name with backslashes that is encrypted: found, then refused.
        UnreadableCase{"encrypted_under_a_flagged_name_with_backslashes",
                       [] {
                           // The data need not be a picture, because the entry is refused before
                           // its bytes are used.
                           return BuildZip({{"Skin\\background.png", "x", false,
                                             static_cast<std::uint16_t>(kZipEncrypted | kZipUtf8Name)}});
                       },
                       ERROR_FILE_ENCRYPTED, true, 0, kEncrypted}));

// Four situations run through one package object and one report, so each also shows that nothing
// is left over from the one before.
TEST_F(SkinPackageTest, AnUnreadableEntryIsReportedOnlyWhenNothingElseGivesTheImage)
{
    // The first name cannot be read, the second can: the image comes from the second.
    const auto encryptedUtf8 = static_cast<std::uint16_t>(kZipEncrypted | kZipUtf8Name);
    ASSERT_TRUE(OpenWith(BuildZip({{kBackgroundUtf8, "x", false, encryptedUtf8},
                                   {"Skin/background.png", EncodePng(Picture(6, 5))}})));
    // Starts with old values, which the successful load has to clear even though it met an
    // encrypted entry on the way.
    UnreadableEntry unreadable{L"stale", true, 0};
    auto image = package.LoadImage(kBackgroundImage, &unreadable);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 6);
    EXPECT_FALSE(unreadable.found());

    // The first name cannot be read and the second is not there: the first is named.
    ASSERT_TRUE(OpenWith(BuildZip({{kBackgroundUtf8, "x", false, encryptedUtf8}})));
    // The second name is simply not found, but that later result must not hide the more telling
    // one: the error code and the report stay with the first name.
    EXPECT_FALSE(package.LoadImage(kBackgroundImage, &unreadable));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_ENCRYPTED));
    EXPECT_EQ(unreadable.name, kBackgroundChinese);
    EXPECT_TRUE(unreadable.encrypted);

    // Neither name is there: nothing unreadable, and the code says not found.
    ASSERT_TRUE(OpenWith(BuildZip({{"Skin/other.png", EncodePng(Picture(6, 5))}})));
    EXPECT_FALSE(package.LoadImage(kBackgroundImage, &unreadable));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The report still held the first name from the step before and has to be emptied here.
    EXPECT_FALSE(unreadable.found());

    // A loose file still serves an image whose entry cannot be read.
    CreateDirectoryW((dir / L"Skin").c_str(), nullptr);
    WriteBytes(dir / L"Skin\\background.png", EncodePng(Picture(9, 4)));
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(dir.path().c_str()));
    // Set up only after the change of directory has succeeded; it takes the process back before
    // the temporary folder is removed, also when an assertion below fails.
    auto restore = ScopeExit([&] { SetCurrentDirectoryW(previous); });
    ASSERT_TRUE(OpenWith(BackgroundAs(0, 12)));
    image = package.LoadImage(kBackgroundImage, &unreadable);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 9);
    // The entry was unreadable, but the loose picture makes up for it, so nothing is left to
    // report.
    EXPECT_FALSE(unreadable.found());
}

// One package object goes through a path with no file, an empty file and a good archive. The first
// two fail with different codes, and neither may leave a state behind that hinders the third.
TEST_F(SkinPackageTest, AFailedOpenLeavesNothingOpenAndAGoodOneAfterItWorks)
{
    EXPECT_FALSE(package.Open(path));  // missing
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(OpenWith(std::string()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
    EXPECT_TRUE(OpenWith(GoodZip()));
    EXPECT_TRUE(package.LoadImage(L"Skin/background.png"));
}

}  // namespace
