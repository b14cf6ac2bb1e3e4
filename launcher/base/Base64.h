#pragma once

#include <cstdint>
#include <string>

namespace kickoff {

// Lenient decoder of standard Base64 (RFC 4648 alphabet): every byte outside the alphabet
// ('=', white space, line breaks, '-', '_', ...) is skipped; decoding stops at a zero byte.
// A final group of n characters gives floor(6n/8) bytes. Never fails.
[[nodiscard]] std::string DecodeBase64(const char* text, std::int32_t length);

}  // namespace kickoff
