#include "tasks/model/SectionReader.h"

#include "base/TextHelpers.h"
#include "base/Logger.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace kickoff {

ProfileList SplitProfileList(const wchar_t* list, std::size_t length, std::size_t capacity)
{
    ProfileList result;
    const wchar_t* end = list + std::min(length, capacity);
    for (const wchar_t* item = list; item < end && *item != L'\0';) {
        const std::size_t chars = wcsnlen(item, static_cast<std::size_t>(end - item));
        result.items.emplace_back(item, chars);
        item += chars + 1;
    }
    if (capacity >= 2 && length == capacity - 2 && !result.items.empty()) {
        result.items.pop_back();
        result.cut = true;
    }
    return result;
}

KeyValuePairs ReadSectionPairs(const std::wstring& iniPath, const std::wstring& section)
{
    std::vector<wchar_t> buffer(kSectionChars, L'\0');
    const DWORD length = GetPrivateProfileSectionW(section.c_str(), buffer.data(), kSectionChars, iniPath.c_str());
    const ProfileList lines = SplitProfileList(buffer.data(), length, kSectionChars);
    if (lines.cut) {
        Logger::Instance().Print(Warning, L"Section %s Over %u Characters, Later Lines Left Out", section.c_str(),
                                 static_cast<unsigned>(kSectionChars));
    }
    KeyValuePairs pairs;
    for (const std::wstring& line : lines.items) {
        std::vector<std::wstring> pieces = SplitText(line, L'=');
        std::wstring key = pieces.empty() ? std::wstring() : pieces[0];
        std::wstring value = pieces.size() >= 2 ? pieces[1] : std::wstring();
        TrimSpace(key);
        TrimSpace(value);
        pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

void SectionReader::Record(const wchar_t* key, KeyRead::Kind kind, std::int32_t fallback) const
{
    if (reads_ != nullptr) {
        reads_->push_back(KeyRead{key != nullptr ? key : L"", kind, fallback});
    }
}

std::wstring SectionReader::Raw(const wchar_t* key, std::size_t capacity) const
{
    Record(key, KeyRead::Text, 0);
    std::vector<wchar_t> value(std::max<std::size_t>(capacity, 1), L'\0');
    const DWORD length = GetPrivateProfileStringW(section_.c_str(), key, L"", value.data(),
                                                  static_cast<DWORD>(value.size()), ini_.c_str());
    return std::wstring(value.data(), std::min<std::size_t>(length, value.size() - 1));
}

bool SectionReader::KeyNames(std::vector<std::wstring>& names) const
{
    // The functions cut a list that does not fit and say so by returning the size less 2:
    // the buffer grows until the whole list fits.
    for (std::size_t capacity = 4096; capacity <= kMaxKeyNameChars; capacity *= 2) {
        std::vector<wchar_t> buffer(capacity, L'\0');
        const DWORD length = GetPrivateProfileStringW(section_.c_str(), nullptr, L"", buffer.data(),
                                                      static_cast<DWORD>(capacity), ini_.c_str());
        const ProfileList list = SplitProfileList(buffer.data(), length, capacity);
        if (!list.cut) {
            names = list.items;
            return true;
        }
    }
    return false;
}

std::wstring SectionReader::RawIfNamed(const std::vector<std::wstring>& names, const wchar_t* key) const
{
    const bool named = std::any_of(names.begin(), names.end(),
                                   [key](const std::wstring& name) { return _wcsicmp(name.c_str(), key) == 0; });
    if (!named) {
        Record(key, KeyRead::Text, 0);
        return {};
    }
    return Raw(key);
}

KeyValuePairs SectionReader::Pairs() const
{
    Record(nullptr, KeyRead::WholeSection, 0);
    return ReadSectionPairs(ini_, section_);
}

std::wstring SectionReader::Trimmed(const wchar_t* key) const
{
    std::wstring value = Raw(key);
    TrimSpace(value);
    return value;
}

std::int32_t SectionReader::Int(const wchar_t* key, std::int32_t fallback) const
{
    Record(key, KeyRead::Integer, fallback);
    return static_cast<std::int32_t>(GetPrivateProfileIntW(section_.c_str(), key, fallback, ini_.c_str()));
}

}  // namespace kickoff
