#include "paths/PathVariables.h"

#include "base/FileSystem.h"
#include "base/TextEncoding.h"
#include "base/TextHelpers.h"
#include "base/WholeFile.h"
#include "base/Logger.h"
#include "paths/GamePath.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <map>

namespace kickoff {

namespace {

struct FolderVariable {
    const wchar_t* token;
    int csidl;
};

// CSIDL numbers of the folder variables. $CSIDL_MYDOCUMENTS$ is the same folder as
// $CSIDL_PERSONAL$; the FLAG rows pass the flag alone to the shell.
constexpr FolderVariable kFolderVariables[] = {
    {L"$CSIDL_DESKTOP$", 0x0000},
    {L"$CSIDL_INTERNET$", 0x0001},
    {L"$CSIDL_PROGRAMS$", 0x0002},
    {L"$CSIDL_CONTROLS$", 0x0003},
    {L"$CSIDL_PRINTERS$", 0x0004},
    {L"$CSIDL_PERSONAL$", 0x0005},
    {L"$CSIDL_FAVORITES$", 0x0006},
    {L"$CSIDL_STARTUP$", 0x0007},
    {L"$CSIDL_RECENT$", 0x0008},
    {L"$CSIDL_SENDTO$", 0x0009},
    {L"$CSIDL_BITBUCKET$", 0x000a},
    {L"$CSIDL_STARTMENU$", 0x000b},
    {L"$CSIDL_MYDOCUMENTS$", 0x0005},
    {L"$CSIDL_MYMUSIC$", 0x000d},
    {L"$CSIDL_MYVIDEO$", 0x000e},
    {L"$CSIDL_DESKTOPDIRECTORY$", 0x0010},
    {L"$CSIDL_DRIVES$", 0x0011},
    {L"$CSIDL_NETWORK$", 0x0012},
    {L"$CSIDL_NETHOOD$", 0x0013},
    {L"$CSIDL_FONTS$", 0x0014},
    {L"$CSIDL_TEMPLATES$", 0x0015},
    {L"$CSIDL_COMMON_STARTMENU$", 0x0016},
    {L"$CSIDL_COMMON_PROGRAMS$", 0x0017},
    {L"$CSIDL_COMMON_STARTUP$", 0x0018},
    {L"$CSIDL_COMMON_DESKTOPDIRECTORY$", 0x0019},
    {L"$CSIDL_APPDATA$", 0x001a},
    {L"$CSIDL_PRINTHOOD$", 0x001b},
    {L"$CSIDL_LOCAL_APPDATA$", 0x001c},
    {L"$CSIDL_ALTSTARTUP$", 0x001d},
    {L"$CSIDL_COMMON_ALTSTARTUP$", 0x001e},
    {L"$CSIDL_COMMON_FAVORITES$", 0x001f},
    {L"$CSIDL_INTERNET_CACHE$", 0x0020},
    {L"$CSIDL_COOKIES$", 0x0021},
    {L"$CSIDL_HISTORY$", 0x0022},
    {L"$CSIDL_COMMON_APPDATA$", 0x0023},
    {L"$CSIDL_WINDOWS$", 0x0024},
    {L"$CSIDL_SYSTEM$", 0x0025},
    {L"$CSIDL_PROGRAM_FILES$", 0x0026},
    {L"$CSIDL_MYPICTURES$", 0x0027},
    {L"$CSIDL_PROFILE$", 0x0028},
    {L"$CSIDL_SYSTEMX86$", 0x0029},
    {L"$CSIDL_PROGRAM_FILESX86$", 0x002a},
    {L"$CSIDL_PROGRAM_FILES_COMMON$", 0x002b},
    {L"$CSIDL_PROGRAM_FILES_COMMONX86$", 0x002c},
    {L"$CSIDL_COMMON_TEMPLATES$", 0x002d},
    {L"$CSIDL_COMMON_DOCUMENTS$", 0x002e},
    {L"$CSIDL_COMMON_ADMINTOOLS$", 0x002f},
    {L"$CSIDL_ADMINTOOLS$", 0x0030},
    {L"$CSIDL_CONNECTIONS$", 0x0031},
    {L"$CSIDL_COMMON_MUSIC$", 0x0035},
    {L"$CSIDL_COMMON_PICTURES$", 0x0036},
    {L"$CSIDL_COMMON_VIDEO$", 0x0037},
    {L"$CSIDL_RESOURCES$", 0x0038},
    {L"$CSIDL_RESOURCES_LOCALIZED$", 0x0039},
    {L"$CSIDL_COMMON_OEM_LINKS$", 0x003a},
    {L"$CSIDL_CDBURN_AREA$", 0x003b},
    {L"$CSIDL_COMPUTERSNEARME$", 0x003d},
    {L"$CSIDL_FLAG_CREATE$", 0x8000},
    {L"$CSIDL_FLAG_DONT_VERIFY$", 0x4000},
    {L"$CSIDL_FLAG_DONT_UNEXPAND$", 0x2000},
    {L"$CSIDL_FLAG_NO_ALIAS$", 0x1000},
    {L"$CSIDL_FLAG_PER_USER_INIT$", 0x0800},
};
static_assert(sizeof(kFolderVariables) / sizeof(kFolderVariables[0]) == 62, "one row per folder variable");

// The first `open` and the first `close` after it; false when either is missing.
bool FindPair(const std::wstring& text, wchar_t open, wchar_t close, std::size_t& first, std::size_t& last)
{
    first = text.find(open);
    last = first == std::wstring::npos ? std::wstring::npos : text.find(close, first + 1);
    return last != std::wstring::npos;
}

bool AllDigits(const std::wstring& text)
{
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Step 1 of ReplacePathVariable: the first [digits] pair.
bool ReplaceGameId(std::wstring& text)
{
    std::size_t open = 0;
    std::size_t close = 0;
    if (!FindPair(text, L'[', L']', open, close)) {
        return true;
    }
    const std::wstring inner = text.substr(open + 1, close - open - 1);
    if (!AllDigits(inner)) {
        Logger::Instance().Print(Info, L"ReplacePathVariable Not Is Game Id: %s", inner.c_str());
        return true;
    }
    const std::int32_t gid = TextToInt(inner);
    std::wstring directory;
    if (!GetGamePath(gid, directory)) {
        Logger::Instance().Print(Error, L"ReplacePathVariable Fail gid=%d, Error=%u", gid, GetLastError());
        return false;
    }
    text.replace(open, close - open + 1, directory);
    return true;
}

// Step 2: the first $...$ token.
bool ReplaceFolder(std::wstring& text)
{
    std::size_t first = 0;
    std::size_t second = 0;
    if (!FindPair(text, L'$', L'$', first, second)) {
        return true;
    }
    const std::wstring token = text.substr(first, second - first + 1);
    std::wstring folder;
    if (!GetCsidlPath(token, folder)) {
        Logger::Instance().Print(Error, L"ReplacePathVariable GetCsidlPath Fail CSIDL=%s, Error=%u", token.c_str(),
                                 GetLastError());
        return false;
    }
    text.replace(first, token.size(), folder);
    return true;
}

// Step 3: the first %NAME%.
bool ReplaceEnvironment(std::wstring& text)
{
    std::size_t first = 0;
    std::size_t second = 0;
    if (!FindPair(text, L'%', L'%', first, second)) {
        return true;
    }
    const std::wstring name = text.substr(first + 1, second - first - 1);
    wchar_t value[kEnvironmentValueChars + 1] = {};
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(name.c_str(), value, kEnvironmentValueChars + 1);
    if (length > kEnvironmentValueChars) {
        // The value does not fit: it is refused rather than cut into a wrong path.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    } else if (length == 0 && GetLastError() == ERROR_SUCCESS) {
        // A variable set to nothing: refused like a missing one, with the same code.
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
    }
    if (length == 0 || length > kEnvironmentValueChars) {
        Logger::Instance().Print(Error, L"ReplacePathVariable Get Environment Variable Fail ev=%s, Error=%u",
                                 name.c_str(), GetLastError());
        return false;
    }
    text.replace(first, second - first + 1, value, length);
    return true;
}

bool IsWhiteSpace(wchar_t c)
{
    WORD type = 0;
    return GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & C1_SPACE) != 0;
}

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// --- registry files --------------------------------------------------------------------------

// What a registry file is, by its first bytes. Regedit reads UTF-16LE after its byte-order
// mark and any other file as text in the ANSI code page, which must then begin with a header
// it knows; a UTF-8 or UTF-16BE byte-order mark it does not read.
enum class RegForm {
    Utf16Le,  // byte-order mark FF FE (the Registry Editor's export), or UTF-16LE units without one
    Ansi,     // "REGEDIT4" or "Windows Registry Editor Version 5.00" in single bytes
    Utf8,     // byte-order mark EF BB BF
    Utf16Be,  // byte-order mark FE FF
    Unknown,  // no byte-order mark and no header
};

bool FirstLineIs(const std::string& bytes, const char* header)
{
    const std::size_t length = std::strlen(header);
    if (bytes.compare(0, length, header) != 0) {
        return false;
    }
    std::size_t at = length;
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t')) {
        ++at;
    }
    return at == bytes.size() || bytes[at] == '\r' || bytes[at] == '\n';
}

RegForm RegFormOf(const std::string& bytes)
{
    if (bytes.rfind("\xFF\xFE", 0) == 0) {
        return RegForm::Utf16Le;
    }
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        return RegForm::Utf8;
    }
    if (bytes.rfind("\xFE\xFF", 0) == 0) {
        return RegForm::Utf16Be;
    }
    if (FirstLineIs(bytes, "REGEDIT4") || FirstLineIs(bytes, "Windows Registry Editor Version 5.00")) {
        return RegForm::Ansi;
    }
    // Text in single bytes never holds a zero byte: one after the first character is UTF-16LE.
    if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0') {
        return RegForm::Utf16Le;
    }
    return RegForm::Unknown;
}

const wchar_t* RegFormName(RegForm form)
{
    switch (form) {
    case RegForm::Utf8: return L"a UTF-8 file (byte-order mark EF BB BF)";
    case RegForm::Utf16Be: return L"a UTF-16BE file (byte-order mark FE FF)";
    default: return L"a file without a byte-order mark or a header Regedit reads";
    }
}

// The text of a file of another form, decoded only to look for placeholders in it.
std::wstring DecodeForLooking(const std::string& bytes, RegForm form)
{
    if (form == RegForm::Utf8) {
        return Utf8ToWide(bytes);
    }
    if (form == RegForm::Utf16Be) {
        std::string swapped = bytes;
        for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) {
            std::swap(swapped[i], swapped[i + 1]);
        }
        return WideFromUtf16Le(swapped);
    }
    return AnsiToWide(bytes);
}

// Characters of a registry file's text, in its own units: UTF-16 units (a placeholder is
// ASCII, and no unit of a surrogate pair is), or bytes of the ANSI code page, where a lead
// byte and the byte after it are one character (a trail byte may look like "[", "]", "|" or
// "\").
std::size_t CharLength(const std::wstring&, std::size_t, UINT) noexcept
{
    return 1;
}

std::size_t CharLength(const std::string& text, std::size_t pos, UINT codePage) noexcept
{
    const bool lead = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[pos])) != FALSE;
    return lead && pos + 1 < text.size() ? 2 : 1;
}

bool IsWhiteSpaceAt(const std::wstring& text, std::size_t pos, std::size_t, UINT)
{
    return IsWhiteSpace(text[pos]);
}

bool IsWhiteSpaceAt(const std::string& text, std::size_t pos, std::size_t length, UINT codePage)
{
    wchar_t c = 0;
    return MultiByteToWideChar(codePage, 0, text.data() + pos, static_cast<int>(length), &c, 1) == 1 &&
           IsWhiteSpace(c);
}

// The text as the file's units: as it is, or in the ANSI code page, where a character the
// code page cannot hold fails (no best-fit or default character stands in for it).
bool InUnits(const std::wstring& text, UINT, std::wstring& units)
{
    units = text;
    return true;
}

bool InUnits(const std::wstring& text, UINT codePage, std::string& units)
{
    units.clear();
    if (text.empty()) {
        return true;
    }
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    const int length = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, utf8 ? nullptr : &usedDefault);
    if (bytes <= 0 || usedDefault) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    units.assign(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), length, units.data(), bytes, nullptr, nullptr);
    return true;
}

template <typename Char>
bool MatchesAscii(const std::basic_string<Char>& text, std::size_t pos, const char* literal)
{
    for (; *literal != '\0'; ++literal, ++pos) {
        if (pos >= text.size() || text[pos] != static_cast<Char>(*literal)) {
            return false;
        }
    }
    return true;
}

// The most games one registry file may name: each is looked up in the café client's records
// and on the game disks.
constexpr std::size_t kRegFileGamesMax = 64;

// The folders a registry file's placeholders stand for, in the delimiter's style and the
// file's units. Each is made once: a file with a placeholder on every line costs one lookup
// per game, and each value is checked once.
template <typename Char>
class RegInserts {
public:
    using Units = std::basic_string<Char>;

    RegInserts(std::wstring folder, wchar_t separator, UINT codePage)
        : folder_(std::move(folder)), separator_(separator), codePage_(codePage)
    {
    }

    enum class Found { Inserted, NotAPlaceholder, Refused };

    // |gamepath| and [currentpath]: the launcher's folder, a separator added unless one follows.
    Found Directory(bool separatorFollows, Units& units, std::wstring& reason)
    {
        Made& made = directory_[separatorFollows ? 1 : 0];
        if (!made.done) {
            std::wstring value = folder_;
            if (separatorFollows) {
                if (!value.empty() && IsSeparator(value.back())) {
                    value.pop_back();
                }
            } else if (!value.empty() && value.back() != L'\\') {
                value += L'\\';
            }
            Make(made, value, L"The launcher's folder");
        }
        return Take(made, units, reason);
    }

    // [gid]: that game's folder on this seat; a game without a record is no placeholder.
    Found Game(std::int32_t gid, bool separatorFollows, Units& units, std::wstring& reason)
    {
        auto found = games_.find(gid);
        if (found == games_.end()) {
            if (games_.size() == kRegFileGamesMax) {
                reason = FormatText(L"it names more than %u games", static_cast<unsigned>(kRegFileGamesMax));
                SetLastError(ERROR_TOO_MANY_NAMES);
                return Found::Refused;
            }
            GameFolders folders;
            if (!GetGamePath(gid, folders.directory)) {
                folders.directory.clear();
            }
            found = games_.emplace(gid, std::move(folders)).first;
        }
        GameFolders& folders = found->second;
        if (folders.directory.empty()) {
            return Found::NotAPlaceholder;
        }
        Made& made = folders.made[separatorFollows ? 1 : 0];
        if (!made.done) {
            std::wstring value = folders.directory;
            if (separatorFollows && IsSeparator(value.back())) {
                value.pop_back();
            }
            Make(made, value, FormatText(L"The folder of game %d", gid));
        }
        return Take(made, units, reason);
    }

private:
    struct Made {
        bool done = false;
        bool refused = false;
        Units units;
        std::wstring reason;
        DWORD error = ERROR_SUCCESS;
    };
    struct GameFolders {
        std::wstring directory;
        Made made[2];
    };

    // The value as it goes into the file: a line break would end the value's line and let the
    // rest of a record become lines of its own (a key line among them), so a value holding one
    // (or any other control character, which no folder name holds) is refused; a double quote
    // is escaped where the style writes string data, and refused where it writes the value
    // as it is.
    void Make(Made& made, const std::wstring& value, const std::wstring& whose)
    {
        made.done = true;
        made.refused = true;
        if (std::any_of(value.begin(), value.end(), [](wchar_t c) { return c < 0x20; })) {
            made.reason = whose + L" holds a line break or another control character: " + EscapeControls(value);
            made.error = ERROR_INVALID_DATA;
            return;
        }
        if (separator_ == L'\0' && value.find(L'"') != std::wstring::npos) {
            made.reason = whose + L" holds a double quote, which this delimiter writes as it is: " + value;
            made.error = ERROR_INVALID_DATA;
            return;
        }
        if (!InUnits(ApplySeparator(value), codePage_, made.units)) {
            made.reason = FormatText(L"%s cannot be written in the ANSI code page %u: %s", whose.c_str(), codePage_,
                                     value.c_str());
            made.error = ERROR_NO_UNICODE_TRANSLATION;
            return;
        }
        made.refused = false;
    }

    Found Take(const Made& made, Units& units, std::wstring& reason) const
    {
        if (made.refused) {
            reason = made.reason;
            SetLastError(made.error);
            return Found::Refused;
        }
        units = made.units;
        return Found::Inserted;
    }

    // Delimiter 1 writes .reg string data: backslashes doubled (a pair already doubled stays
    // a pair) and double quotes escaped; 2 writes slashes, double quotes escaped; 0 writes the
    // value as it is.
    std::wstring ApplySeparator(std::wstring text) const
    {
        if (separator_ == L'\0') {
            return text;
        }
        std::wstring styled;
        if (separator_ == L'\\') {
            std::replace(text.begin(), text.end(), L'/', L'\\');
            for (std::size_t i = 0; i < text.size(); ++i) {
                styled += text[i];
                if (text[i] != L'\\') {
                    continue;
                }
                if (i + 1 < text.size() && text[i + 1] == L'\\') {
                    styled += text[++i];  // a pair stays a pair
                } else {
                    styled += L'\\';
                }
            }
        } else {
            std::replace(text.begin(), text.end(), L'\\', L'/');
            styled = CollapseRepeats(text, L'/');
        }
        std::wstring quoted;
        for (const wchar_t c : styled) {
            if (c == L'"') {
                quoted += L'\\';
            }
            quoted += c;
        }
        return quoted;
    }

    std::wstring folder_;
    wchar_t separator_;
    UINT codePage_;
    Made directory_[2];
    std::map<std::int32_t, GameFolders> games_;
};

// "[" digits "]" at pos, the digits a game id that fits 32 bits; `end` is after the "]".
template <typename Char>
bool GameIdAt(const std::basic_string<Char>& text, std::size_t pos, std::int32_t& gid, std::size_t& end)
{
    std::int64_t value = 0;
    std::size_t at = pos + 1;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > INT32_MAX) {
            return false;
        }
    }
    if (at == pos + 1 || at >= text.size() || text[at] != ']') {
        return false;
    }
    gid = static_cast<std::int32_t>(value);
    end = at + 1;
    return true;
}

// One pass over the original text: |gamepath|, [currentpath] and [gid] after a character that
// is not white space are replaced; what a replacement put in is never looked at again, and
// the text between placeholders is copied unit for unit. Linear in the text's length.
template <typename Char>
bool FillPlaceholders(const std::basic_string<Char>& text, UINT codePage, RegInserts<Char>& inserts,
                      std::basic_string<Char>& out, std::size_t& replaced, std::wstring& reason)
{
    using Found = typename RegInserts<Char>::Found;
    out.clear();
    out.reserve(text.size() + text.size() / 4);
    replaced = 0;
    std::size_t copied = 0;
    std::size_t previous = std::basic_string<Char>::npos;  // the character before pos
    std::basic_string<Char> units;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = CharLength(text, pos, codePage);
        const Char c = text[pos];
        const bool candidate = (c == '|' || c == '[') && previous != std::basic_string<Char>::npos &&
                               !IsWhiteSpaceAt(text, previous, pos - previous, codePage);
        if (candidate) {
            std::size_t end = 0;
            std::int32_t gid = 0;
            Found found = Found::NotAPlaceholder;
            const auto separatorAt = [&](std::size_t at) { return at < text.size() && IsSeparator(text[at]); };
            if (MatchesAscii(text, pos, "|gamepath|")) {
                end = pos + 10;
                found = inserts.Directory(separatorAt(end), units, reason);
            } else if (MatchesAscii(text, pos, "[currentpath]")) {
                end = pos + 13;
                found = inserts.Directory(separatorAt(end), units, reason);
            } else if (c == '[' && GameIdAt(text, pos, gid, end)) {
                found = inserts.Game(gid, separatorAt(end), units, reason);
            }
            if (found == Found::Refused) {
                return false;
            }
            if (found == Found::Inserted) {
                out.append(text, copied, pos - copied);
                out += units;
                copied = end;
                previous = end - 1;  // the placeholder's last character: "|" or "]"
                pos = end;
                ++replaced;
                continue;
            }
        }
        previous = pos;
        pos += length;
    }
    out.append(text, copied, std::basic_string<Char>::npos);
    return true;
}

// The placeholders filled in text of one form; false (reason and last-error code set) when a
// value is refused.
template <typename Char>
bool FillText(const std::basic_string<Char>& text, UINT codePage, const std::wstring& replacement, wchar_t separator,
              std::basic_string<Char>& out, std::size_t& replaced, std::wstring& reason)
{
    RegInserts<Char> inserts(replacement, separator, codePage);
    return FillPlaceholders(text, codePage, inserts, out, replaced, reason);
}

}  // namespace

bool GetCsidlPath(const std::wstring& token, std::wstring& folder)
{
    for (const FolderVariable& row : kFolderVariables) {
        if (_wcsicmp(row.token, token.c_str()) != 0) {
            continue;
        }
        wchar_t path[kShellFolderChars + 1] = {};
        SetLastError(ERROR_SUCCESS);
        if (!SHGetSpecialFolderPathW(nullptr, path, row.csidl, FALSE)) {
            // The shell does not always say why (a virtual folder has no path): a caller that
            // logs the code must not log a stale one.
            if (GetLastError() == ERROR_SUCCESS) {
                SetLastError(ERROR_PATH_NOT_FOUND);
            }
            return false;
        }
        folder = path;
        return true;
    }
    SetLastError(ERROR_NOT_FOUND);  // no such folder variable
    return false;
}

bool ReplacePathVariable(std::wstring& text)
{
    return ReplaceGameId(text) && ReplaceFolder(text) && ReplaceEnvironment(text);
}

bool GetPath(std::wstring& path, const GameFolder& game)
{
    if (!ReplacePathVariable(path)) {
        return false;
    }
    const bool absolute = path.size() > 2 && path[1] == L':' && IsSeparator(path[2]);
    if (!absolute) {
        const std::wstring& base = game.Root();
        if (base.empty() || base.size() + path.size() > kResolvedPathChars) {
            // Cutting would name another file: refuse the path instead.
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            Logger::Instance().Print(Error, L"GetPath Path Too Long: %s", path.c_str());
            return false;
        }
        path.insert(0, base);
    }
    std::replace(path.begin(), path.end(), L'/', L'\\');
    CollapseRepeats(path, L'\\');
    return true;
}

bool ResolvePath(const std::wstring& taskName, const std::wstring& src, std::wstring& path, const GameFolder& game)
{
    path = src;
    if (!GetPath(path, game)) {
        Logger::Instance().Print(Error, L"%s Get Path Fail : %s", taskName.c_str(), path.c_str());
        return false;
    }
    return true;
}

bool RequireExisting(const std::wstring& taskName, const std::wstring& path)
{
    if (!PathExists(path)) {
        Logger::Instance().Print(Error, L"%s File Not Exist: %s", taskName.c_str(), path.c_str());
        return false;
    }
    return true;
}

bool ResolveExistingPath(const std::wstring& taskName, const std::wstring& src, std::wstring& path,
                         const GameFolder& game)
{
    return ResolvePath(taskName, src, path, game) && RequireExisting(taskName, path);
}

bool FillRegFile(const std::wstring& sourceFile, const std::wstring& replacement, wchar_t separator,
                 FilledRegFile& filled, std::wstring& reason)
{
    filled = FilledRegFile{};
    std::string bytes;
    if (!ReadWholeFile(sourceFile, bytes, kRegFileMaxBytes)) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return true;  // nothing there holds a placeholder: Regedit finds nothing either
        }
        reason = error == ERROR_FILE_TOO_LARGE
                     ? FormatText(L"the file is over %u MiB, the most a registry file may be to be filled in",
                                  static_cast<unsigned>(kRegFileMaxBytes / (1024 * 1024)))
                     : L"the file cannot be read";
        SetLastError(error);
        return false;
    }

    const RegForm form = RegFormOf(bytes);
    if (form == RegForm::Utf16Le) {
        std::wstring text;
        if (!FillText(WideFromUtf16Le(bytes), 0, replacement, separator, text, filled.replaced, reason)) {
            return false;
        }
        filled.bytes = Utf16LeFromWide(text);
        return true;
    }
    if (form == RegForm::Ansi) {
        // Kept in its form and code page: its hex(2) data are ANSI bytes, which a conversion
        // would change.
        return FillText(bytes, GetACP(), replacement, separator, filled.bytes, filled.replaced, reason);
    }
    std::wstring text;
    if (!FillText(DecodeForLooking(bytes, form), 0, replacement, separator, text, filled.replaced, reason)) {
        return false;
    }
    if (filled.replaced != 0) {
        // Imported unfilled, its values would hold the placeholders' own text.
        filled = FilledRegFile{};
        reason = std::wstring(RegFormName(form)) +
                 L" holds placeholders; only UTF-16LE and ANSI (REGEDIT4) files are filled in";
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    return true;
}

bool WriteFilledRegFile(const FilledRegFile& filled, const std::wstring& outputFile, std::wstring& reason)
{
    if (filled.bytes.size() > static_cast<std::size_t>(INT32_MAX) ||
        !ReplaceWholeFile(outputFile, filled.bytes.data(), static_cast<std::int32_t>(filled.bytes.size()))) {
        const DWORD error = GetLastError();
        reason = L"the filled-in copy cannot be written: " + outputFile;
        SetLastError(error);
        return false;
    }
    return true;
}

std::wstring ReplaceFileVariables(const std::wstring& sourceFile, const std::wstring& replacement, wchar_t separator,
                                  const std::wstring& outputFile, std::wstring* reason)
{
    FilledRegFile filled;
    std::wstring why;
    if (!FillRegFile(sourceFile, replacement, separator, filled, why) ||
        (filled.replaced != 0 && !WriteFilledRegFile(filled, outputFile, why))) {
        if (reason != nullptr) {
            *reason = std::move(why);
        }
        return {};
    }
    return filled.replaced != 0 ? outputFile : sourceFile;
}

}  // namespace kickoff
