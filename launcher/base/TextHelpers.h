#pragma once
// String helpers used throughout the configuration reading.

#include <cstdint>
#include <string>
#include <vector>

namespace kickoff {

// Removes leading and trailing white space (iswspace: blank, tab, CR, LF, VT, FF and the
// other characters the C runtime counts as space) in place.
void TrimSpace(std::wstring& text);

// Splits at every delimiter: each delimiter closes a piece (empty pieces included); the text
// after the last delimiter is a piece only when it is not empty. "a,,b," gives a, "", b.
// Wide text, or UTF-8 bytes of the XML task.
template <typename Char>
[[nodiscard]] std::vector<std::basic_string<Char>> SplitText(const std::basic_string<Char>& text, Char delimiter)
{
    std::vector<std::basic_string<Char>> pieces;
    std::size_t start = 0;
    for (std::size_t pos = text.find(delimiter); pos != std::basic_string<Char>::npos;
         pos = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    if (start < text.size()) {
        pieces.push_back(text.substr(start));
    }
    return pieces;
}

// The C runtime's text-to-integer conversion (_wtoi): optional sign, digits up to the first
// non-digit; no digits give 0.
[[nodiscard]] std::int32_t TextToInt(const std::wstring& text);

// Outside text (a setting, a key, a path, a document's text) shown in one line of a log or a
// report: every control character is written as an escape, "\t", "\r", "\n" or "\xHH" (C0
// and C1 controls and DEL), and the line and paragraph separators as "\u2028" / "\u2029",
// so that the text can never start a line of its own. Everything else is kept as it is,
// backslashes included: text without control characters comes out unchanged.
[[nodiscard]] std::wstring EscapeControls(const std::wstring& text);

// The same into a fixed buffer: appends text[0, length) escaped to out[used, capacity) and
// returns the new length. What does not fit is left out whole, never half an escape.
std::size_t AppendEscapedControls(const wchar_t* text, std::size_t length, wchar_t* out, std::size_t used,
                                  std::size_t capacity) noexcept;

// printf-style formatting into a string (%s takes a wide string), at most 8191 characters.
[[nodiscard]] std::wstring FormatText(const wchar_t* format, ...);

}  // namespace kickoff
