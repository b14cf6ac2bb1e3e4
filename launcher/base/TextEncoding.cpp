/*
 * Converts whole strings between UTF-16 and a Windows code page, handles raw UTF-16LE bytes and
 * squeezes runs of one character. The code page functions share ToWide and FromWide, which ask
 * Windows for the size first and convert in a second call. Their empty result stands for empty
 * input and for failure alike.
 */
#include "base/TextEncoding.h"

#include <windows.h>

#include <climits>
#include <cstdint>

namespace kickoff {

namespace {

std::wstring ToWide(UINT codePage, const std::string& text)
{
    // The API takes an int length and fails on 0, so both cases end here.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    // With flags 0, malformed bytes do not make the call fail. The explicit length means no
    // terminator is counted.
    const int chars = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (chars <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), chars);
    return wide;
}

// A character the code page cannot hold becomes its default character.
std::string FromWide(UINT codePage, const std::wstring& text)
{
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

}  // namespace

std::wstring AnsiToWide(const std::string& text)
{
    return ToWide(CP_ACP, text);
}

std::wstring Utf8ToWide(const std::string& text)
{
    return ToWide(CP_UTF8, text);
}

std::string WideToUtf8(const std::wstring& text)
{
    return FromWide(CP_UTF8, text);
}

std::string WideToAnsi(const std::wstring& text)
{
    return FromWide(CP_ACP, text);
}

std::wstring WideFromUtf16Le(const std::string& bytes)
{
    // Rounded up: the bytes 41 00 42 give (3 + 1) / 2 = 2 units, 0x0041 and 0x0042.
    std::wstring text((bytes.size() + 1) / 2, L'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the cast a signed char 0xE9 would widen to 0xFFFFFFE9 and spoil the high byte.
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = 2 * i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[2 * i + 1]) : 0u;
        text[i] = static_cast<wchar_t>(low | (high << 8));
    }
    return text;
}

std::string Utf16LeFromWide(const std::wstring& text)
{
    std::string bytes(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<std::uint16_t>(text[i]);
        bytes[2 * i] = static_cast<char>(unit & 0xFFu);
        bytes[2 * i + 1] = static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::wstring& CollapseRepeats(std::wstring& text, wchar_t c)
{
    std::size_t out = 0;
    for (std::size_t in = 0; in < text.size(); ++in) {
        // Compares with the last character kept: "a///b" with '/' becomes "a/b". As out never
        // passes in, no unread character is overwritten.
        if (text[in] == c && out > 0 && text[out - 1] == c) {
            continue;
        }
        text[out++] = text[in];
    }
    text.resize(out);
    return text;
}

}  // namespace kickoff
