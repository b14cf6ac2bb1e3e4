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
    while (begin < end && std::iswspace(text[begin])) {
        ++begin;
    }
    text = text.substr(begin, end - begin);
}

std::int32_t TextToInt(const std::wstring& text)
{
    return static_cast<std::int32_t>(_wtoi(text.c_str()));
}

std::wstring FormatText(const wchar_t* format, ...)
{
    constexpr std::size_t kChars = 8192;
    std::vector<wchar_t> text(kChars, L'\0');
    va_list args;
    va_start(args, format);
    const int written = _vsnwprintf_s(text.data(), kChars, _TRUNCATE, format, args);
    va_end(args);
    return std::wstring(text.data(), written >= 0 ? static_cast<std::size_t>(written) : wcslen(text.data()));
}

}  // namespace kickoff
