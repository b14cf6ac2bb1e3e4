#include "base/WholeFile.h"

#include "base/Handles.h"

#include <windows.h>

namespace kickoff {

bool ReadWholeFile(const std::wstring& path, std::string& bytes, std::uint64_t maxBytes)
{
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        return false;
    }
    if (size.HighPart != 0 || static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    bytes.assign(size.LowPart, '\0');
    DWORD read = 0;
    const BOOL ok = ReadFile(file.get(), bytes.data(), size.LowPart, &read, nullptr);
    if (ok && read != size.LowPart) {
        SetLastError(ERROR_HANDLE_EOF);  // the file became shorter while it was read
    }
    return ok && read == size.LowPart;
}

bool WriteWholeFile(const std::wstring& path, const void* data, std::int32_t length, bool* truncated)
{
    if (truncated != nullptr) {
        *truncated = false;
    }
    if (length < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    if (truncated != nullptr) {
        *truncated = true;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(file.get(), data, static_cast<DWORD>(length), &written, nullptr);
    if (ok && written != static_cast<DWORD>(length)) {
        SetLastError(ERROR_WRITE_FAULT);
    }
    return ok && written == static_cast<DWORD>(length);
}

}  // namespace kickoff
