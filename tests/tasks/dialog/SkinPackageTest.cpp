#include "tasks/dialog/SkinPackage.h"

#include "CaseNames.h"
#include "GdiplusSession.h"
#include "SkinFiles.h"
#include "TestFiles.h"
#include "base/ScopeExit.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kickoff;
using namespace kickoff::test;

namespace {

struct PremultiplyCase {
    std::string name;
    std::uint8_t in[4];
    std::uint8_t out[4];
};
KICKOFF_CASE_NAME(PremultiplyCase, name)

class Premultiply : public testing::TestWithParam<PremultiplyCase> {};

TEST_P(Premultiply, ScalesColourByAlphaWithIntegerDivision)
{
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
    bgra.push_back(image.bitsPerPixel() == 32 ? p[3] : 255);
    return bgra;
}

class SkinPackageTest : public testing::Test {
protected:
    static void SetUpTestSuite() { StartGdiplusOnce(); }

    [[nodiscard]] bool OpenWith(const std::string& bytes)
    {
        WriteBytes(path, bytes);
        return package.Open(path);
    }

    TempDir dir;
    std::wstring path = dir / L"Res.dat";
    SkinPackage package;
};

TEST_F(SkinPackageTest, DecodesAlphaPicturesPremultipliedAndOpaqueOnesWithoutAlpha)
{
    Picture translucent(3, 2, Rgba{50, 100, 200, 128});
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
    // Other bytes must match exactly: a backslash is not a slash.
    EXPECT_FALSE(package.LoadImage(L"Skin\\background.png"));
}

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

TEST_F(SkinPackageTest, LooseFileServesANameThePackageLacksOrCannotDecode)
{
    CreateDirectoryW((dir / L"Skin").c_str(), nullptr);
    WriteBytes(dir / L"Skin\\background.png", EncodePng(Picture(9, 4)));
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(dir.path().c_str()));
    auto restore = ScopeExit([&] { SetCurrentDirectoryW(previous); });

    // Without a package the loose file is used.
    auto loose = package.LoadImage(L"Skin/background.png");
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->width(), 9);
    // With a package whose entry does not decode, likewise.
    ASSERT_TRUE(OpenWith(BuildZip({{"Skin/background.png", "not a picture"}})));
    loose = package.LoadImage(L"Skin/background.png");
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->width(), 9);
}

// Packages that must yield no image, with the check on the package itself.
struct BadPackageCase {
    std::string name;
    std::function<std::string()> bytes;
    bool opens;  // whether it is still read as a ZIP archive
};
KICKOFF_CASE_NAME(BadPackageCase, name)

std::string GoodZip()
{
    return BuildZip({{"Skin/background.png", EncodePng(Picture(40, 30, Rgba{9, 9, 9, 255}))}});
}

std::string WithStatedSize(std::string zip, std::uint32_t size)
{
    PutLe32(zip, CentralRecordOffset(zip, 0) + 24, size);
    return zip;
}

class BadPackage : public SkinPackageTest, public testing::WithParamInterface<BadPackageCase> {};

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
                           png.resize(png.size() - 20);
                           return BuildZip({{"Skin/background.png", png}});
                       },
                       true},
        BadPackageCase{"picture_wider_than_a_skin_may_be",
                       [] { return BuildZip({{"Skin/background.png", EncodePng(Picture(kMaxSkinImageSide + 1, 1))}}); },
                       true},
        BadPackageCase{"entry_of_100_MB",
                       [] { return BuildZip({{"Skin/background.png", std::string(100u << 20, '\0')}}); }, true}));

TEST_F(SkinPackageTest, EntryLargerThanTheLimitIsRefusedBeforeItIsRead)
{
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
        UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        DWORD returned = 0;
        DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER end{};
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
    EXPECT_TRUE(package.ReadEntry(std::wstring(longest.begin(), longest.end()), bytes));
    EXPECT_FALSE(package.ReadEntry(std::wstring(longest.begin(), longest.end()) + L"b", bytes));
    // Where the code page has no Chinese, the name must not turn into "?" stand-ins that
    // match another entry.
    if (GetACP() == 1252) {
        EXPECT_FALSE(package.ReadEntry(L"Skin/背景.png", bytes));
    }
}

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
