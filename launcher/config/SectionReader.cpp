/*
 * Reads single keys, or a whole section as pairs, from an INI file through the Windows profile
 * functions, with trimming on top. Every call asks for its value anew, and a missing key comes
 * back as an empty string or the caller's fallback, not as an error.
 */
#include "config/SectionReader.h"

#include "base/TextHelpers.h"

#include <windows.h>

#include <cwchar>

namespace kickoff {

// Stops at the first empty item or after length characters. wcsnlen bounds the last item, so its
// terminating null need not lie within the length.
std::vector<std::wstring> SplitNullList(const wchar_t* list, std::size_t length)
{
    std::vector<std::wstring> items;
    const wchar_t* end = list + length;
    for (const wchar_t* item = list; item < end && *item != L'\0';) {
        const std::size_t chars = wcsnlen(item, static_cast<std::size_t>(end - item));
        items.emplace_back(item, chars);
        item += chars + 1;
    }
    return items;
}

// Pairs keep the order of the section and repeated keys stay apart. A line without "=" gets an
// empty value.
KeyValuePairs ReadSectionPairs(const std::wstring& iniPath, const std::wstring& section)
{
    std::vector<wchar_t> buffer(kSectionChars, L'\0');
    const DWORD length = GetPrivateProfileSectionW(section.c_str(), buffer.data(), kSectionChars, iniPath.c_str());
    KeyValuePairs pairs;
    for (const std::wstring& line : SplitNullList(buffer.data(), length)) {
        std::vector<std::wstring> pieces = SplitText(line, L'=');
        std::wstring key = pieces.empty() ? std::wstring() : pieces[0];
        std::wstring value = pieces.size() >= 2 ? pieces[1] : std::wstring();
        TrimSpace(key);
        TrimSpace(value);
        pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

std::wstring SectionReader::Raw(const wchar_t* key) const
{
    std::vector<wchar_t> value(kIniValueChars, L'\0');
    const DWORD length = GetPrivateProfileStringW(section_.c_str(), key, L"", value.data(), kIniValueChars, ini_.c_str());
    return std::wstring(value.data(), length);
}

std::wstring SectionReader::Trimmed(const wchar_t* key) const
{
    std::wstring value = Raw(key);
    TrimSpace(value);
    return value;
}

std::int32_t SectionReader::Int(const wchar_t* key, std::int32_t fallback) const
{
    return static_cast<std::int32_t>(GetPrivateProfileIntW(section_.c_str(), key, fallback, ini_.c_str()));
}

}  // namespace kickoff
