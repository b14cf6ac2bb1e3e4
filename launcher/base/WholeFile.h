#pragma once
// Whole files as raw bytes. Failures are reported by the result; the reason is in the
// thread's last-error code for the caller's log line.

#include <cstdint>
#include <string>

namespace kickoff {

// The most ReadWholeFile reads: 4 GiB less one byte.
constexpr std::uint64_t kWholeFileMaxBytes = 0xFFFFFFFFull;

// Reads the whole file into `bytes`. A file that cannot be opened leaves `bytes` as it was;
// a file larger than `maxBytes` (and any of 4 GiB or more) is refused with
// ERROR_FILE_TOO_LARGE before anything is allocated or read.
[[nodiscard]] bool ReadWholeFile(const std::wstring& path, std::string& bytes,
                                 std::uint64_t maxBytes = kWholeFileMaxBytes);

// Creates or truncates the file and writes the bytes in place (no temporary file, so hard
// links and attributes stay). True only when every byte was written. `truncated`, when given,
// tells whether the file was opened (and so emptied) before a failure.
[[nodiscard]] bool WriteWholeFile(const std::wstring& path, const void* data, std::int32_t length,
                                  bool* truncated = nullptr);

}  // namespace kickoff
