/*
 * Reads, overwrites and replaces whole files, counting a partial transfer as failure.
 * WriteWholeFile empties the target before writing, so a failure can lose the old content;
 * ReplaceWholeFile fills a neighbour file first and renames it over the target only when it is
 * complete. The last-error code carries the reason to the caller, so cleanup after an error has to
 * preserve it.
 */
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
    // HighPart is tested on its own because only LowPart is used below: with a larger maxBytes, a
    // file of 4 GiB plus 10 bytes would otherwise be read as 10 bytes.
    if (size.HighPart != 0 || static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    // From here on the caller's old content is gone, even when the read fails.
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
    // Checked before the open, which empties the file; as a DWORD, -1 would ask for 4294967295
    // bytes.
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

bool IsFolderOrLink(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A name that does not exist gives false too. A link is judged by its own attributes, not by
    // its target's.
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
        return false;
    }
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return true;
}

std::wstring FreshNameBeside(const std::wstring& path)
{
    return path + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
}

bool ReplaceWholeFile(const std::wstring& path, const void* data, std::int32_t length)
{
    if (length < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (IsFolderOrLink(path)) {
        return false;
    }
    const std::wstring fresh = FreshNameBeside(path);
    // The block below closes the file before the move: its handle shares nothing, so the rename
    // would fail while it is open.
    bool written = false;
    {
        // CREATE_NEW refuses a name already in use, and the early return then leaves that existing
        // file alone.
        UniqueFile file(
            CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            return false;
        }
        DWORD count = 0;
        const BOOL ok = WriteFile(file.get(), data, static_cast<DWORD>(length), &count, nullptr);
        if (ok && count != static_cast<DWORD>(length)) {
            SetLastError(ERROR_WRITE_FAULT);
        }
        written = ok && count == static_cast<DWORD>(length);
    }
    if (written && MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    // Saved first, because DeleteFileW can overwrite the code that explains the failure.
    const DWORD error = GetLastError();
    (void)DeleteFileW(fresh.c_str());
    SetLastError(error);
    return false;
}

}  // namespace kickoff
