#pragma once
// Conversions between UTF-16, UTF-8 and the system ANSI code page, and the squeezing of
// repeated separators. A byte-order mark is converted like any other character: none is
// looked for, removed or added.

#include <string>

namespace kickoff {

[[nodiscard]] std::wstring AnsiToWide(const std::string& text);
[[nodiscard]] std::wstring Utf8ToWide(const std::string& text);
[[nodiscard]] std::string WideToUtf8(const std::wstring& text);
// A character the ANSI code page cannot hold becomes its default character ("?").
[[nodiscard]] std::string WideToAnsi(const std::wstring& text);

// UTF-16LE bytes to UTF-16 text and back, unit for unit (no check of surrogate pairs, a
// byte-order mark is a character like any other). An odd byte count is completed with a
// zero byte: the last byte becomes the low byte of one more unit.
[[nodiscard]] std::wstring WideFromUtf16Le(const std::string& bytes);
[[nodiscard]] std::string Utf16LeFromWide(const std::wstring& text);

// Makes every run of `c` a single `c` (also a leading "\\" of a network path).
std::wstring& CollapseRepeats(std::wstring& text, wchar_t c);

}  // namespace kickoff
