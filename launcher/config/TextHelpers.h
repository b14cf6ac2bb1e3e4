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
[[nodiscard]] std::vector<std::wstring> SplitText(const std::wstring& text, wchar_t delimiter);

// The C runtime's text-to-integer conversion (_wtoi): optional sign, digits up to the first
// non-digit; no digits give 0.
[[nodiscard]] std::int32_t TextToInt(const std::wstring& text);

}  // namespace kickoff
