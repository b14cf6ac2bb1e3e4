#include "base/TextHelpers.h"

#include <cstdint>
#include <cstdlib>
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

}  // namespace kickoff
