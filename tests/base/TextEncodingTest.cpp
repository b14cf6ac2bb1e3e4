/*
 * Checks the conversions between UTF-8, little-endian UTF-16 bytes, the system code page and wide
 * strings, and the collapsing of repeated characters. The plain tests compare whole literals,
 * while the two parameterized fixtures run one body over a table of cases. Wide text is UTF-16
 * here, so a character beyond U+FFFF counts as two units in the expected sizes.
 */
#include "base/TextEncoding.h"

#include "CaseNames.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace kickoff;

namespace {

TEST(TextEncoding, Utf8KeepsByteOrderMarkAsCharacter)
{
    EXPECT_EQ(Utf8ToWide("\xEF\xBB\xBF{}"), L"\uFEFF{}");
    EXPECT_EQ(WideToUtf8(L"\uFEFF{}"), "\xEF\xBB\xBF{}");
}

TEST(TextEncoding, RoundTripsNonAsciiAndEmbeddedZeros)
{
    // Ten units: two characters, the zero, then seven more, the last character taking two. In
    // UTF-8 that is 6 + 1 + 6 + 1 + 2 + 1 + 4 = 21 bytes, and the length is passed because a plain
    // literal would end at the zero.
    const std::wstring wide = std::wstring(L"游戏") + L'\0' + L"路径 \u00e9 \U0001F3AE";
    ASSERT_EQ(wide.size(), 10u);
    const std::string utf8 = WideToUtf8(wide);
    EXPECT_EQ(utf8, std::string("\xE6\xB8\xB8\xE6\x88\x8F\0\xE8\xB7\xAF\xE5\xBE\x84 \xC3\xA9 \xF0\x9F\x8E\xAE", 21));
    EXPECT_EQ(Utf8ToWide(utf8), wide);
}

TEST(TextEncoding, EmptyAndInvalidInput)
{
    EXPECT_EQ(Utf8ToWide(""), L"");
    EXPECT_EQ(WideToUtf8(L""), "");
    EXPECT_EQ(AnsiToWide(""), L"");
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the b
    // would become part of the escape.
    EXPECT_EQ(Utf8ToWide("a\xFF"
                         "b"),
              L"a\uFFFDb");  // replaced, never failing the call
}

TEST(TextEncoding, AnsiUsesTheSystemCodePage)
{
    // The bytes below mean é and € only in code page 1252, so another code page stops the test
    // here.
    ASSERT_EQ(GetACP(), 1252u) << "the test prefix runs with the Western code page";
    EXPECT_EQ(AnsiToWide("caf\xE9 \x80"), L"caf\u00e9 \u20ac");
}

struct Utf16Case {
    const char* name;
    std::string bytes;
    std::wstring text;
};
KICKOFF_CASE_NAME(Utf16Case, name)

class Utf16LeTest : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16LeTest, PacksAndUnpacksUnitForUnit)
{
    EXPECT_EQ(WideFromUtf16Le(GetParam().bytes), GetParam().text);
    EXPECT_EQ(Utf16LeFromWide(GetParam().text), GetParam().bytes);
}

// Cases holding zero bytes pass an explicit length. In the last one, 3C D8 AE DF are the units
// D83C DFAE, the surrogate pair of U+1F3AE.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16LeTest,
    testing::Values(Utf16Case{"Empty", "", L""}, Utf16Case{"Ascii", std::string("a\0B\0", 4), L"aB"},
                    Utf16Case{"ByteOrderMarkIsACharacter", std::string("\xFF\xFE\x41\0", 4), L"\uFEFFA"},
                    Utf16Case{"HighByteAndZero", std::string("\x38\x6E\0\0\xFF\xFF", 6),
                              std::wstring(L"\u6E38\0\uFFFF", 3)},
                    Utf16Case{"SurrogatePairStaysTwoUnits", "\x3C\xD8\xAE\xDF", L"\U0001F3AE"}));

TEST(TextEncoding, OddByteCountIsCompletedWithAZeroByte)
{
    // Bytes 41 00 78 give 'A' from the first pair, then 78 completed to 0078, which is 'x'.
    EXPECT_EQ(WideFromUtf16Le(std::string("A\0x", 3)), L"Ax");
    EXPECT_EQ(WideFromUtf16Le("\xE9"), L"\u00e9");
}

struct CollapseCase {
    std::wstring input;
    wchar_t c;
    std::wstring expected;
};

KICKOFF_CASE_NAME(CollapseCase, input)

class CollapseRepeatsTest : public testing::TestWithParam<CollapseCase> {};

TEST_P(CollapseRepeatsTest, MakesRunsSingle)
{
    std::wstring text = GetParam().input;
    // The string is edited in place and also returned, so both are compared.
    EXPECT_EQ(CollapseRepeats(text, GetParam().c), GetParam().expected);
    EXPECT_EQ(text, GetParam().expected);
}

// The leading pair of a network path is a run like any other and shrinks to one backslash; runs of
// a character other than c stay.
INSTANTIATE_TEST_SUITE_P(Cases, CollapseRepeatsTest,
                         testing::Values(CollapseCase{L"D:\\\\\\Games\\X\\\\game.exe", L'\\',
                                                      L"D:\\Games\\X\\game.exe"},
                                         CollapseCase{L"\\\\server\\share\\x", L'\\', L"\\server\\share\\x"},
                                         CollapseCase{L"a//b///c/", L'/', L"a/b/c/"},
                                         CollapseCase{L"a\\\\b", L'/', L"a\\\\b"}, CollapseCase{L"", L'\\', L""},
                                         CollapseCase{L"\\\\\\\\", L'\\', L"\\"}, CollapseCase{L"aaa", L'a', L"a"}));

}  // namespace
