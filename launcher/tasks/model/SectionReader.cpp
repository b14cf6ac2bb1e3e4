#include "tasks/model/SectionReader.h"

#include "base/TextHelpers.h"
#include "base/Logger.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <mutex>

namespace kickoff {

namespace {

// What a private-profile function wrote into its buffer (up to its answer and two terminators)
// and answered.
struct ProfileText {
    std::vector<wchar_t> chars;
    DWORD length = 0;
};

// The answers kept while RememberProfileReads is on, by what was asked.
struct ProfileMemo {
    std::mutex lock;
    bool on = false;
    std::map<std::wstring, ProfileText> texts;
    std::map<std::wstring, std::int32_t> integers;
};

ProfileMemo& Memo()
{
    static ProfileMemo memo;
    return memo;
}

// What a read asks: the function, the file, the section, the key (or none) and a number (the
// buffer's size, or the default), each ended by a zero, which none of them holds.
std::wstring ReadId(wchar_t function, const std::wstring& ini, const std::wstring& section, const wchar_t* key,
                    std::int64_t number)
{
    std::wstring id(1, function);
    for (const std::wstring& part : {ini, section, std::wstring(key != nullptr ? key : L"\x01")}) {
        id += part;
        id += L'\0';
    }
    return id + std::to_wstring(number);
}

template <typename Value, typename Read>
Value Remembered(std::map<std::wstring, Value> ProfileMemo::*answers, const std::wstring& id, Read read)
{
    ProfileMemo& memo = Memo();
    {
        const std::lock_guard<std::mutex> guard(memo.lock);
        if (!memo.on) {
            return read();
        }
        const auto known = (memo.*answers).find(id);
        if (known != (memo.*answers).end()) {
            return known->second;
        }
    }
    Value value = read();
    const std::lock_guard<std::mutex> guard(memo.lock);
    (memo.*answers).emplace(id, value);
    return value;
}

// GetPrivateProfileStringW (`key` may be null: the key names) or, with `function` 'S',
// GetPrivateProfileSectionW, into a buffer of `capacity` characters.
ProfileText ReadProfileText(wchar_t function, const std::wstring& ini, const std::wstring& section,
                            const wchar_t* key, std::size_t capacity)
{
    return Remembered(&ProfileMemo::texts, ReadId(function, ini, section, key, static_cast<std::int64_t>(capacity)),
                      [&] {
                          ProfileText text;
                          text.chars.assign(std::max<std::size_t>(capacity, 1), L'\0');
                          const DWORD size = static_cast<DWORD>(text.chars.size());
                          text.length = function == L'S'
                                            ? GetPrivateProfileSectionW(section.c_str(), text.chars.data(), size,
                                                                        ini.c_str())
                                            : GetPrivateProfileStringW(section.c_str(), key, L"", text.chars.data(),
                                                                       size, ini.c_str());
                          // What follows the answer and its two terminators is never read.
                          text.chars.resize(std::min<std::size_t>(text.chars.size(), text.length + std::size_t{2}));
                          return text;
                      });
}

}  // namespace

void RememberProfileReads(bool on)
{
    ProfileMemo& memo = Memo();
    const std::lock_guard<std::mutex> guard(memo.lock);
    memo.on = on;
    if (!on) {
        memo.texts.clear();
        memo.integers.clear();
    }
}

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
    const ProfileText text = ReadProfileText(L'S', iniPath, section, nullptr, kSectionChars);
    const ProfileList lines = SplitProfileList(text.chars.data(), text.length, kSectionChars);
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
            const ProfileText names = ReadProfileText(L'K', ini_, section_, nullptr, capacity);
            ProfileList list = SplitProfileList(names.chars.data(), names.length, capacity);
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
    const ProfileText value = ReadProfileText(L'K', ini_, section_, key, capacity);
    return std::wstring(value.chars.data(), std::min<std::size_t>(value.length, std::max<std::size_t>(capacity, 1) - 1));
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
    return Remembered(&ProfileMemo::integers, ReadId(L'I', ini_, section_, key, fallback), [&] {
        return static_cast<std::int32_t>(GetPrivateProfileIntW(section_.c_str(), key, fallback, ini_.c_str()));
    });
}

}  // namespace kickoff
