#include "app/prerequisites/Prerequisites.h"

#include "base/FileSystem.h"
#include "base/Handles.h"
#include "base/Logger.h"
#include "base/Stopwatch.h"
#include "base/TextHelpers.h"
#include "tasks/model/SectionReader.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace kickoff {

namespace {

constexpr const wchar_t* kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// A registry key name holds at most 255 characters; the enumeration buffer has room to spare.
constexpr DWORD kSubkeyNameChars = 512;
// A DisplayName is read whole up to this length. Nothing a real installer writes comes near
// it; a longer value is not compared (and named in a Warning line) rather than cut.
constexpr DWORD kDisplayNameChars = 32767;
// A version resource is at most 64 KB (its length field is 16 bits); the size the system asks
// for may be about twice that. Anything larger is not a version resource we can trust.
constexpr DWORD kVersionInfoBytes = 256 * 1024;

[[nodiscard]] bool SystemIsWindows7OrLater()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&version)) {
        return false;
    }
#pragma GCC diagnostic pop
    return IsWindows7OrLater(version);
}

void LogAlreadyInstalled(const RuntimeItem& item)
{
    Logger::Instance().Print(Info, L"MSG: lib=%s, module already installed.", item.instName.c_str());
}

// The pieces of checkPath a check looks at: the first kMaxCheckAlternatives between "|", not
// trimmed. Empty pieces count among them.
[[nodiscard]] std::vector<std::wstring> CheckAlternatives(const std::wstring& checkPath)
{
    std::vector<std::wstring> pieces = SplitText(checkPath, L'|');
    if (pieces.size() > kMaxCheckAlternatives) {
        pieces.resize(kMaxCheckAlternatives);
    }
    return pieces;
}

// The names the system takes for a device in any folder and with any extension: CON, PRN,
// AUX, NUL, COM0-9, LPT0-9 (also with the superscript digits 1-3), CONIN$, CONOUT$. The name
// counts up to its first dot or colon, trailing blanks removed.
[[nodiscard]] bool IsReservedDeviceName(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    name = name.substr(0, name.find_first_of(L".:"));
    while (!name.empty() && name.back() == L' ') {
        name.pop_back();
    }
    for (const wchar_t* reserved : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (CompareStringOrdinal(name.c_str(), -1, reserved, -1, TRUE) == CSTR_EQUAL) {
            return true;
        }
    }
    if (name.size() != 4) {
        return false;
    }
    const bool prefix = CompareStringOrdinal(name.c_str(), 3, L"COM", 3, TRUE) == CSTR_EQUAL ||
                        CompareStringOrdinal(name.c_str(), 3, L"LPT", 3, TRUE) == CSTR_EQUAL;
    const wchar_t digit = name[3];
    return prefix && ((digit >= L'0' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3);
}

// A path in the device namespace ("\\.\COM1", "\\?\GLOBALROOT\..."); "\\?\C:\..." and
// "\\?\UNC\..." are file paths.
[[nodiscard]] bool IsDeviceNamespacePath(const std::wstring& path)
{
    const bool deviceNamespace = path.rfind(L"\\\\.\\", 0) == 0 || path.rfind(L"\\??\\", 0) == 0;
    if (deviceNamespace) {
        return true;
    }
    if (path.rfind(L"\\\\?\\", 0) != 0) {
        return false;
    }
    const std::wstring rest = path.substr(4);
    const bool drive = rest.size() >= 3 && rest[1] == L':' && (rest[2] == L'\\' || rest[2] == L'/');
    return !drive && CompareStringOrdinal(rest.c_str(), std::min<int>(4, static_cast<int>(rest.size())), L"UNC\\", 4,
                                          TRUE) != CSTR_EQUAL;
}

enum class PathKind { Missing, DiskFileOrFolder, NotADiskFile };

// What is at `path`, found without reading it: a read of a device (a serial port, and under
// Wine any name mapped to one) can wait for ever, and the check thread would hold up every
// later run task with it. Reserved device names and the device namespace are never opened;
// anything else is opened without any access, and the handle's type says whether it is a
// file or folder on a disk.
[[nodiscard]] PathKind KindOfPath(const std::wstring& path)
{
    if (IsReservedDeviceName(path) || IsDeviceNamespacePath(path)) {
        return PathKind::NotADiskFile;
    }
    const UniqueFile handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) {
        const DWORD error = GetLastError();
        // Held open without sharing, or not to be opened by this user: still a file.
        return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ? PathKind::DiskFileOrFolder
                                                                                : PathKind::Missing;
    }
    return GetFileType(handle.get()) == FILE_TYPE_DISK ? PathKind::DiskFileOrFolder : PathKind::NotADiskFile;
}

void LogNotADiskFile(const RuntimeItem& item, const std::wstring& path)
{
    Logger::Instance().Print(Warning, L"MSG: %s checkPath Is Not A Disk File, Not Present: %s", item.section.c_str(),
                             path.c_str());
}

// "0.0.0.0" when the file is missing or carries no version resource.
[[nodiscard]] std::wstring FileVersionText(const std::wstring& path)
{
    const std::wstring none = L"0.0.0.0";
    if (!PathExists(path)) {
        return none;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0 || size > kVersionInfoBytes) {
        return none;
    }
    std::vector<BYTE> info(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, info.data())) {
        return none;
    }
    void* fixedData = nullptr;
    UINT fixedBytes = 0;
    if (!VerQueryValueW(info.data(), L"\\", &fixedData, &fixedBytes) || fixedData == nullptr ||
        fixedBytes < sizeof(VS_FIXEDFILEINFO)) {
        return none;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(fixedData);
    return std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L'.' + std::to_wstring(LOWORD(fixed->dwFileVersionMS)) +
           L'.' + std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L'.' +
           std::to_wstring(LOWORD(fixed->dwFileVersionLS));
}

[[nodiscard]] bool FileVersionMatches(const RuntimeItem& item)
{
    if (KindOfPath(item.checkPath) == PathKind::NotADiskFile) {
        LogNotADiskFile(item, item.checkPath);
        return false;
    }
    const std::wstring version = FileVersionText(item.checkPath);
    return CompareStringOrdinal(version.c_str(), -1, item.checkVersion.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// An alternative that is empty or all backslashes would open the Uninstall key itself, which
// always exists: it names no entry, so it cannot show that a package is there.
[[nodiscard]] bool NamesUninstallEntry(const std::wstring& alternative)
{
    return alternative.find_first_not_of(L'\\') != std::wstring::npos;
}

[[nodiscard]] bool UninstallKeyExists(const RuntimeItem& item)
{
    for (const std::wstring& alternative : CheckAlternatives(item.checkPath)) {
        if (!NamesUninstallEntry(alternative)) {
            continue;
        }
        const std::wstring name = std::wstring(kUninstallKey) + L'\\' + alternative;
        for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            UniqueKey key;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ | view, key.put()) == ERROR_SUCCESS) {
                return true;
            }
        }
    }
    return false;
}

[[nodiscard]] bool AnyFileExists(const RuntimeItem& item)
{
    for (const std::wstring& alternative : CheckAlternatives(item.checkPath)) {
        switch (KindOfPath(alternative)) {
        case PathKind::DiskFileOrFolder: return true;
        case PathKind::NotADiskFile: LogNotADiskFile(item, alternative); break;
        case PathKind::Missing: break;
        }
    }
    return false;
}

// Upper case by the user's locale, as CharUpperBuffW maps it, without bringing user32 onto the
// prerequisite thread (base/Libraries.h).
void ToUpper(std::wstring& text)
{
    if (!text.empty()) {
        const int length = static_cast<int>(text.size());
        (void)LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, text.data(), length, text.data(), length);
    }
}

// Reads the string value DisplayName of an uninstall entry into `name`, reusing its storage
// from entry to entry. False when the entry has none, or one that is not text; `tooLong` is
// set when it is longer than kDisplayNameChars.
[[nodiscard]] bool ReadDisplayName(HKEY entry, std::wstring& name, bool& tooLong)
{
    tooLong = false;
    if (name.size() < 256) {
        name.resize(256);
    } else {
        name.resize(name.capacity());
    }
    // The value may change between asking its size and reading it: a second try is enough
    // for anything but an entry rewritten in a loop, which then counts as unreadable.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD type = 0;
        DWORD bytes = static_cast<DWORD>(name.size() * sizeof(wchar_t));
        const LSTATUS status =
            RegQueryValueExW(entry, L"DisplayName", nullptr, &type, reinterpret_cast<BYTE*>(name.data()), &bytes);
        if (status == ERROR_MORE_DATA) {
            if (bytes / sizeof(wchar_t) > kDisplayNameChars + 1) {
                tooLong = true;
                return false;
            }
            name.resize(bytes / sizeof(wchar_t) + 1);
            continue;
        }
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            return false;
        }
        // A stored string need not end with its terminator, nor stop at the first one.
        std::size_t length = bytes / sizeof(wchar_t);
        const std::size_t end = std::wstring_view(name.data(), length).find(L'\0');
        if (end != std::wstring_view::npos) {
            length = end;
        }
        name.resize(length);
        return true;
    }
    return false;
}

}  // namespace

bool IsWindows7OrLater(const OSVERSIONINFOW& version) noexcept
{
    // 10.0 is later than 6.1 although its minor version is smaller.
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
           (version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 1));
}

std::vector<RuntimeItem> ReadRuntimeItems(const std::wstring& configPath, std::vector<std::wstring>* read)
{
    std::vector<RuntimeItem> items;
    const bool windows7 = SystemIsWindows7OrLater();
    for (std::int32_t n = 1; n <= kMaxRuntimeItems; ++n) {
        RuntimeItem item;
        item.section = L"runtime_" + std::to_wstring(n);
        // The list ends at the first section that is missing or has no valid type, even when
        // later numbers exist.
        const SectionReader reader(configPath, item.section);
        item.checkType = reader.Int(kRuntimeItemKeys[0], 0);
        if (item.checkType < kCheckFileVersion || item.checkType > kCheckDisplayName64) {
            break;
        }
        if (read != nullptr) {
            read->push_back(item.section);
        }

        // The text keys, in the order of kRuntimeItemKeys after checkType; the last two are
        // read from Windows 7 on.
        std::wstring fileWin7;
        std::wstring paramWin7;
        std::wstring* const values[] = {&item.checkPath, &item.checkVersion, &item.instName, &item.instFile,
                                        &item.instParam, &fileWin7,          &paramWin7};
        static_assert(std::size(values) + 1 == std::size(kRuntimeItemKeys));
        const std::size_t count = windows7 ? std::size(values) : std::size(values) - 2;
        bool whole = true;
        for (std::size_t i = 0; i < count; ++i) {
            const wchar_t* key = kRuntimeItemKeys[i + 1];
            // One character more than a value may hold: a value that fills the buffer was cut,
            // and a cut value would name another path or program; the item is left out.
            *values[i] = reader.Raw(key, kRuntimeValueChars + 2);
            if (values[i]->size() > kRuntimeValueChars) {
                Logger::Instance().Print(Error, L"MSG: %s %s Over %u Characters, Item Skipped", item.section.c_str(),
                                         key, static_cast<unsigned>(kRuntimeValueChars));
                whole = false;
                break;
            }
        }
        if (!whole) {
            continue;
        }
        if (!fileWin7.empty()) {
            // The parameters go with the installer they were written for, also when empty.
            item.instFile = std::move(fileWin7);
            item.instParam = std::move(paramWin7);
        }
        items.push_back(std::move(item));
    }
    return items;
}

bool FindUninstallEntry(const std::wstring& text, REGSAM view)
{
    std::wstring wanted = text;
    ToUpper(wanted);

    UniqueKey root;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | view, root.put()) != ERROR_SUCCESS) {
        return false;
    }
    DWORD count = 0;
    if (RegQueryInfoKeyW(root.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    std::wstring displayName;
    for (DWORD index = 0; index < count; ++index) {
        wchar_t name[kSubkeyNameChars];
        DWORD nameChars = kSubkeyNameChars;
        const LSTATUS status = RegEnumKeyExW(root.get(), index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;  // entries were removed while we looked
        }
        if (status != ERROR_SUCCESS) {
            continue;
        }
        UniqueKey entry;
        if (RegOpenKeyExW(root.get(), name, 0, KEY_QUERY_VALUE | view, entry.put()) != ERROR_SUCCESS) {
            continue;
        }
        bool tooLong = false;
        if (!ReadDisplayName(entry.get(), displayName, tooLong)) {
            if (tooLong) {
                Logger::Instance().Print(Warning,
                                         L"MSG: Uninstall Entry %s DisplayName Over %u Characters, Not Compared", name,
                                         static_cast<unsigned>(kDisplayNameChars));
            }
            continue;
        }
        ToUpper(displayName);
        if (displayName.find(wanted) != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

void CheckRuntimeItems(std::vector<RuntimeItem>& items)
{
    for (RuntimeItem& item : items) {
        switch (item.checkType) {
        case kCheckFileVersion: item.present = FileVersionMatches(item); break;
        case kCheckUninstallKey: item.present = UninstallKeyExists(item); break;
        case kCheckFileExists: item.present = AnyFileExists(item); break;
        case kCheckDisplayName32:
        case kCheckDisplayName64:
            // An empty name occurs in every DisplayName: the package would count as present
            // on any seat with one uninstall entry, and never be installed.
            if (item.instName.empty()) {
                Logger::Instance().Print(Error, L"MSG: %s Has No instName To Look For, Item Skipped",
                                         item.section.c_str());
                item.skipped = true;
                continue;
            }
            item.present = FindUninstallEntry(item.instName, item.checkType == kCheckDisplayName32 ? KEY_WOW64_32KEY
                                                                                                   : KEY_WOW64_64KEY);
            continue;  // these two types log nothing when present
        default: continue;
        }
        if (item.present) {
            LogAlreadyInstalled(item);
        }
    }
}

void RunPrerequisites(const GameFolder& game)
{
    const std::wstring& dir = game.Root();
    if (dir.size() <= 2 || !PathExists(dir)) {
        return;
    }
    const std::wstring configPath = game.ConfigPath();
    if (!PathExists(configPath)) {
        return;
    }
    Logger& log = Logger::Instance();
    const Stopwatch check;
    std::vector<RuntimeItem> items = ReadRuntimeItems(configPath);
    // Every check before the first installer: an installer that also brings a later item's
    // package does not spare that item its own installer.
    CheckRuntimeItems(items);
    log.Print(Info, L"Prerequisite Check Took %u ms", check.ElapsedMs());
    for (const RuntimeItem& item : items) {
        if (!item.present && !item.skipped) {
            const Stopwatch install;
            InstallRuntimeItem(item, dir);
            log.Print(Info, L"%s Install Took %u ms", item.section.c_str(), install.ElapsedMs());
        }
    }
}

}  // namespace kickoff
