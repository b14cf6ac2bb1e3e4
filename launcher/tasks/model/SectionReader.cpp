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

bool SectionReader::MayHave(const wchar_t* key) const
{
    if (key == nullptr) {
        return true;
    }
    if (!listed_) {
        if (++unlistedReads_ <= kReadsBeforeListing) {
            return true;
        }
        listed_ = true;
        // The key names, as a key given as null lists them; a list that does not fit is
        // asked again with a larger buffer, up to the largest.
        for (std::size_t capacity = kKeyListChars; capacity <= kMaxKeyListChars && !keysKnown_; capacity *= 4) {
            std::vector<wchar_t> names(capacity, L'\0');
            const DWORD length = GetPrivateProfileStringW(section_.c_str(), nullptr, L"", names.data(),
                                                          static_cast<DWORD>(capacity), ini_.c_str());
            ProfileList list = SplitProfileList(names.data(), length, capacity);
            if (!list.cut) {
                keys_ = std::move(list.items);
                keysKnown_ = true;
            }
        }
    }
    return !keysKnown_ || std::any_of(keys_.begin(), keys_.end(),
                                      [key](const std::wstring& name) {
                                          return CompareStringOrdinal(name.c_str(), -1, key, -1, TRUE) == CSTR_EQUAL;
                                      });
}

std::wstring SectionReader::Raw(const wchar_t* key, std::size_t capacity) const
{
    Record(key, KeyRead::Text, 0);
    if (!MayHave(key)) {
        return std::wstring();
    }
    std::vector<wchar_t> value(std::max<std::size_t>(capacity, 1), L'\0');
    const DWORD length = GetPrivateProfileStringW(section_.c_str(), key, L"", value.data(),
                                                  static_cast<DWORD>(value.size()), ini_.c_str());
    return std::wstring(value.data(), std::min<std::size_t>(length, value.size() - 1));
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
    if (!MayHave(key)) {
        return fallback;
    }
    return static_cast<std::int32_t>(GetPrivateProfileIntW(section_.c_str(), key, fallback, ini_.c_str()));
}

}  // namespace kickoff
