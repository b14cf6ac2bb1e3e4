/*
 * Trims, parses, escapes and formats wide strings. Both escaping functions rest on ControlEscape,
 * which judges one character at a time: EscapeControls sizes a string for the worst case and lets
 * AppendEscapedControls fill it, while a caller with a fixed buffer can use the latter directly
 * and carry the returned length into the next call.
 */
#include "base/TextHelpers.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace kickoff {

void TrimSpace(std::wstring& text)
{
    std::size_t end = text.size();
    while (end > 0 && std::iswspace(text[end - 1])) {
        --end;
    }
    std::size_t begin = 0;
    // Bounded by end, so text of white space alone stops at 0 and becomes empty.
    while (begin < end && std::iswspace(text[begin])) {
        ++begin;
    }
    text = text.substr(begin, end - begin);
}

std::int32_t TextToInt(const std::wstring& text)
{
    return static_cast<std::int32_t>(_wtoi(text.c_str()));
}

namespace {

// The longest escape: "\u2028".
constexpr std::size_t kEscapeChars = 6;

// The escape that shows `c` in one line, into `escape`; 0 for a character shown as it is.
std::size_t ControlEscape(wchar_t c, wchar_t (&escape)[kEscapeChars]) noexcept
{
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (!control && c != 0x2028 && c != 0x2029) {
        return 0;
    }
    escape[0] = L'\\';
    switch (c) {
    case L'\t': escape[1] = L't'; return 2;
    case L'\r': escape[1] = L'r'; return 2;
    case L'\n': escape[1] = L'n'; return 2;
    default: break;
    }
    constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    const std::size_t digits = control ? 2 : 4;
    escape[1] = control ? L'x' : L'u';
    for (std::size_t i = 0; i < digits; ++i) {
        // Highest digit first: 0x2028 is shifted by 12, 8, 4 and 0 to give 2, 0, 2, 8; 0x1B is
        // shifted by 4 and 0 to give 1, B.
        escape[2 + i] = kHex[(static_cast<unsigned>(c) >> (4 * (digits - 1 - i))) & 0xF];
    }
    return 2 + digits;
}

}  // namespace

std::size_t AppendEscapedControls(const wchar_t* text, std::size_t length, wchar_t* out, std::size_t used,
                                  std::size_t capacity) noexcept
{
    for (std::size_t i = 0; i < length; ++i) {
        wchar_t escape[kEscapeChars] = {};
        const std::size_t escapeChars = ControlEscape(text[i], escape);
        const std::size_t needed = escapeChars == 0 ? 1 : escapeChars;
        // The first character that does not fit ends the loop, even if a later one would fit, so
        // the output has no gaps. No terminator is added.
        if (used + needed > capacity) {
            break;
        }
        if (escapeChars == 0) {
            out[used++] = text[i];
        } else {
            wmemcpy(out + used, escape, escapeChars);
            used += escapeChars;
        }
    }
    return used;
}

std::wstring EscapeControls(const std::wstring& text)
{
    // Room for the worst case, so nothing is cut: "a", tab, "b" gets 18 characters and shrinks to
    // 4.
    std::wstring escaped(text.size() * kEscapeChars, L'\0');
    escaped.resize(AppendEscapedControls(text.data(), text.size(), escaped.data(), 0, escaped.size()));
    return escaped;
}

std::wstring FormatText(const wchar_t* format, ...)
{
    constexpr std::size_t kChars = 8192;
    std::vector<wchar_t> text(kChars, L'\0');
    va_list args;
    va_start(args, format);
    const int written = _vsnwprintf_s(text.data(), kChars, _TRUNCATE, format, args);
    va_end(args);
    // A cut text is reported as -1 but still terminated, so wcslen finds its 8191 characters.
    return std::wstring(text.data(), written >= 0 ? static_cast<std::size_t>(written) : wcslen(text.data()));
}

}  // namespace kickoff
