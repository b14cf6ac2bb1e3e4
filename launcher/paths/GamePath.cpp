#include "paths/GamePath.h"

#include "base/FileSystem.h"
#include "base/Handles.h"
#include "base/TextHelpers.h"

#include <windows.h>

#include <vector>

namespace kickoff {

namespace {

constexpr DWORD kRecordBytes = 1040;
constexpr DWORD kDriveStringsChars = 260;
constexpr const wchar_t* kMarkerFile = L"6d61726b65722e6469736b2e726f6f74\\6d61726b65722e6469736b2e726f6f74.fpt";

// The SSD game disk's letter, or 0 when the client names none.
wchar_t SsdDiskLetter()
{
    UniqueKey key = OpenClientKey(kClientKeyPath);
    if (!key) {
        return 0;
    }
    // Exactly four bytes: a REG_DWORD with the letter's code or a one-letter string both fit;
    // a longer string does not and names no letter.
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueExW(key.get(), L"ssdgamedisk", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS) {
        return 0;
    }
    const bool letter = (value >= L'A' && value <= L'Z') || (value >= L'a' && value <= L'z');
    return letter ? static_cast<wchar_t>(value & 0xFFFF) : 0;
}

// Drive letters of fixed and removable drives from D to Z, in the order the system lists them.
std::vector<wchar_t> CandidateDrives()
{
    std::vector<wchar_t> letters;
    wchar_t roots[kDriveStringsChars] = {};
    const DWORD length = GetLogicalDriveStringsW(kDriveStringsChars, roots);
    if (length == 0 || length >= kDriveStringsChars) {
        return letters;
    }
    for (const wchar_t* root = roots; *root != L'\0'; root += wcslen(root) + 1) {
        const UINT type = GetDriveTypeW(root);
        const wchar_t letter = static_cast<wchar_t>(towupper(root[0]));
        if ((type == DRIVE_FIXED || type == DRIVE_REMOVABLE) && letter >= L'D' && letter <= L'Z') {
            letters.push_back(letter);
        }
    }
    return letters;
}

bool Exists(const std::wstring& path)
{
    return !path.empty() && PathExists(path);
}

std::wstring OnDrive(const std::wstring& path, wchar_t letter)
{
    std::wstring moved = path;
    moved[0] = letter;
    return moved;
}

// Last write time of a copy's marker file in whole seconds; 0 when it is missing.
std::uint64_t MarkerTime(const std::wstring& directory)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW((directory + kMarkerFile).c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return ticks / 10000000u;
}

}  // namespace

UniqueKey OpenClientKey(const std::wstring& subkey)
{
    UniqueKey key;
    const LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, key.put());
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return UniqueKey();
    }
    return key;
}

bool GetRegGamePath(std::int32_t gid, std::wstring& directory)
{
    UniqueKey games = OpenClientKey(std::wstring(kClientKeyPath) + L"\\GInfo");
    if (!games) {
        return false;
    }
    const std::wstring name = std::to_wstring(gid);
    wchar_t record[kRecordBytes / sizeof(wchar_t) + 1] = {};  // one more for a terminator
    DWORD size = kRecordBytes;
    const LONG status =
        RegQueryValueExW(games.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(record), &size);
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return false;
    }
    // The stored text need not end with a terminator: take what was read, up to the first zero.
    std::wstring text(record, size / sizeof(wchar_t));
    text.resize(wcsnlen(text.c_str(), text.size()));

    const std::vector<std::wstring> pieces = SplitText(text, L'|');
    if (pieces.size() < 3) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    directory = pieces[1];
    if (!directory.empty() && directory.back() != L'\\') {
        directory += L'\\';
    }
    return true;
}

bool GetGamePath(std::int32_t gid, std::wstring& directory)
{
    std::wstring recordPath;
    if (!GetRegGamePath(gid, recordPath)) {
        directory.clear();
        return false;
    }
    if (recordPath.empty()) {
        directory.clear();
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }

    const wchar_t ssd = SsdDiskLetter();
    const std::wstring ssdPath = ssd != 0 ? OnDrive(recordPath, ssd) : std::wstring();

    if (recordPath[0] == ssd || !Exists(recordPath)) {
        for (const wchar_t letter : CandidateDrives()) {
            if (letter == ssd) {
                continue;
            }
            const std::wstring moved = OnDrive(recordPath, letter);
            if (Exists(moved)) {
                recordPath = moved;
                break;
            }
        }
    }

    const bool ssdExists = Exists(ssdPath);
    const bool recordExists = Exists(recordPath);
    if (ssdExists && recordExists) {
        const bool sameDrive = ssdPath[0] == recordPath[0];
        directory = sameDrive || MarkerTime(ssdPath) >= MarkerTime(recordPath) ? ssdPath : recordPath;
    } else {
        directory = ssdExists ? ssdPath : recordPath;
    }
    return true;
}

}  // namespace kickoff
