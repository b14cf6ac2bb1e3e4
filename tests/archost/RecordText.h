#pragma once
// The text form the stand-in library and the host's tests share: byte strings written as
// single tokens, every byte outside the printable ASCII range (and space, '%' and '"') as %XX.
// The stand-in reads the texts of its script in this form and records what it was handed in
// it, so a test can state any byte sequence (CR, NUL-free 8-bit names) in plain text.

#include <cstdio>
#include <string>
#include <string_view>

namespace archost::test {

inline std::string EscapeBytes(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '%' || c == '"') {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", byte);
            text += hex;
        } else {
            text += c;
        }
    }
    return text;
}

inline std::string UnescapeBytes(std::string_view text)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && digit(text[i + 1]) >= 0 && digit(text[i + 2]) >= 0) {
            bytes += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// A text as the stand-in records it: escaped, in double quotes.
inline std::string QuotedBytes(std::string_view bytes)
{
    std::string text(1, '"');
    text += EscapeBytes(bytes);
    text += '"';
    return text;
}

}  // namespace archost::test
