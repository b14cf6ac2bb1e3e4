#include "paths/PathVariables.h"

#include "base/TextEncoding.h"
#include "base/TextHelpers.h"
#include "base/WholeFile.h"
#include "base/Logger.h"
#include "paths/GamePath.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>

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

// The separator style of ReplaceFileVariables, applied to one inserted text.
std::wstring ApplySeparator(std::wstring text, wchar_t separator)
{
    if (separator == L'\\') {
        std::replace(text.begin(), text.end(), L'/', L'\\');
        std::wstring doubled;
        for (std::size_t i = 0; i < text.size(); ++i) {
            doubled += text[i];
            if (text[i] != L'\\') {
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == L'\\') {
                doubled += text[++i];  // a pair stays a pair
            } else {
                doubled += L'\\';
            }
        }
        return doubled;
    }
    if (separator == L'/') {
        std::replace(text.begin(), text.end(), L'\\', L'/');
        CollapseRepeats(text, L'/');
    }
    return text;
}

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool StartsTextOrFollowsSpace(const std::wstring& text, std::size_t pos)
{
    return pos == 0 || IsWhiteSpace(text[pos - 1]);
}

// Phase 1: |gamepath| and [currentpath]. Returns the number of replacements.
int ReplaceDirectoryPlaceholders(std::wstring& text, const std::wstring& replacement, wchar_t separator)
{
    int count = 0;
    for (const wchar_t* placeholder : {L"|gamepath|", L"[currentpath]"}) {
        const std::size_t length = wcslen(placeholder);
        for (std::size_t pos = text.find(placeholder); pos != std::wstring::npos; pos = text.find(placeholder, pos)) {
            if (StartsTextOrFollowsSpace(text, pos)) {
                pos += length;
                continue;
            }
            std::wstring inserted = replacement;
            const std::size_t after = pos + length;
            if (after < text.size() && IsSeparator(text[after])) {
                if (!inserted.empty() && IsSeparator(inserted.back())) {
                    inserted.pop_back();
                }
            } else if (!inserted.empty() && inserted.back() != L'\\') {
                inserted += L'\\';
            }
            inserted = ApplySeparator(inserted, separator);
            text.replace(pos, length, inserted);
            pos += inserted.size();
            ++count;
        }
    }
    return count;
}

// Phase 2: [gid] tokens. Returns the number of replacements.
int ReplaceGameIds(std::wstring& text, wchar_t separator)
{
    int count = 0;
    for (std::size_t open = text.find(L'['); open != std::wstring::npos; open = text.find(L'[', open)) {
        if (StartsTextOrFollowsSpace(text, open)) {
            ++open;
            continue;
        }
        const std::size_t close = text.find(L']', open + 1);
        if (close == std::wstring::npos) {
            break;
        }
        const std::wstring inner = text.substr(open + 1, close - open - 1);
        std::wstring directory;
        if (!AllDigits(inner) || !GetGamePath(TextToInt(inner), directory) || directory.empty()) {
            open = close + 1;
            continue;
        }
        if (close + 1 < text.size() && IsSeparator(text[close + 1]) && IsSeparator(directory.back())) {
            directory.pop_back();
        }
        directory = ApplySeparator(directory, separator);
        text.replace(open, close - open + 1, directory);
        open += directory.size();
        ++count;
    }
    return count;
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
    if (!PathFileExistsW(path.c_str())) {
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

std::wstring ReplaceFileVariables(const std::wstring& sourceFile, const std::wstring& replacement, wchar_t separator,
                                  const std::wstring& outputFile)
{
    std::string bytes;
    if (!ReadWholeFile(sourceFile, bytes)) {
        return sourceFile;
    }
    std::wstring text = WideFromUtf16Le(bytes);

    int replaced = ReplaceDirectoryPlaceholders(text, replacement, separator);
    replaced += ReplaceGameIds(text, separator);
    if (replaced == 0) {
        return sourceFile;
    }

    const std::string out = Utf16LeFromWide(text);
    if (out.size() > static_cast<std::size_t>(INT32_MAX) ||
        !WriteWholeFile(outputFile, out.data(), static_cast<std::int32_t>(out.size()))) {
        // The rewritten copy could not be written: the caller imports the file unchanged.
        return sourceFile;
    }
    return outputFile;
}

}  // namespace kickoff
