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

// Whether a folder or a link (a reparse point) has the name `path`; when so, the last-error
// code is ERROR_CANT_ACCESS_FILE for the caller that refuses to write there.
[[nodiscard]] bool IsFolderOrLink(const std::wstring& path);

// A name beside `path` for a new file that will be moved over it: "<path>.<process id>.new".
[[nodiscard]] std::wstring FreshNameBeside(const std::wstring& path);

// Writes the bytes to a new file beside `path` and moves it over the name: whatever file the
// name shared with another name (a hard link) keeps its bytes, and a folder or link of that
// name is not replaced (false, nothing written). True only when every byte was written and
// the new file has the name; otherwise the new file is removed again.
[[nodiscard]] bool ReplaceWholeFile(const std::wstring& path, const void* data, std::int32_t length);

}  // namespace kickoff
