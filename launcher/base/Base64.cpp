/*
 * Turns Base64 text into bytes by gathering alphabet characters into groups of up to four and
 * unpacking each group from one 32-bit accumulator.
 */
#include "base/Base64.h"

namespace kickoff {

namespace {

int AlphabetValue(unsigned char c) noexcept
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

}  // namespace

std::string DecodeBase64(const char* text, std::int32_t length)
{
    std::string out;
    if (text == nullptr || length <= 0) {
        return out;
    }
    // Four characters yield at most three bytes, so the output never outgrows this reservation.
    out.reserve(static_cast<std::size_t>(length));
    std::int32_t pos = 0;
    while (pos < length && text[pos] != '\0') {
        std::uint32_t bits = 0;
        int count = 0;
        while (count < 4 && pos < length) {
            const int value = AlphabetValue(static_cast<unsigned char>(text[pos++]));
            if (value >= 0) {
                // Skipped characters advance pos but not count, so a group can span a line break.
                bits = (bits << 6) | static_cast<std::uint32_t>(value);
                ++count;
            }
        }
        // n characters carry 6n bits, of which floor(6n/8) whole bytes, most significant first.
        const int bytes = count * 6 / 8;
        const int totalBits = count * 6;
        for (int b = 0; b < bytes; ++b) {
            // "TWE=" has three values, 19, 22 and 4: 18 bits, shifted by 10 and then 2, give "Ma".
            out.push_back(static_cast<char>((bits >> (totalBits - 8 * (b + 1))) & 0xFF));
        }
    }
    return out;
}

}  // namespace kickoff
