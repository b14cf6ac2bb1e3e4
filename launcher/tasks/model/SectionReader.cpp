#include "tasks/model/SectionReader.h"

#include "base/TextHelpers.h"
#include "base/Logger.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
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

// A section as GetPrivateProfileSectionW lists it, kept while remembering is on: a key it
// holds in a plain line is answered from it, so that a section's keys cost one read of the
// file, not one each. `plain` is false when any line could be read otherwise by the key and
// integer functions (a line without "=", a control character, a key that is not ASCII, a
// listing cut short): every key of such a section is read from the file.
struct SectionSnapshot {
    bool plain = false;
    std::vector<std::pair<std::wstring, std::wstring>> lines;  // key and value, blanks removed
};

// The answers one thread keeps while RememberProfileReads is on for it, by what was asked.
struct ProfileMemo {
    std::map<std::wstring, ProfileText> texts;
    std::map<std::wstring, std::int32_t> integers;
    std::map<std::wstring, SectionSnapshot> sections;
};

// The memos of the threads that remember, by thread: the checker of a game disk checks several
// games at once, each on its own thread, and forgets each game's reads when it is done with
// it. (A map rather than thread-local storage: the launcher's threads, which never remember,
// then hold nothing that must be destroyed when they end.)
struct ProfileMemos {
    std::mutex lock;
    std::map<DWORD, ProfileMemo> byThread;
};

ProfileMemos& Memos()
{
    static ProfileMemos memos;
    return memos;
}

// The calling thread's memo, or null when it does not remember. Only its own thread reads or
// changes a memo; the lock guards the map of them.
ProfileMemo* ThreadMemo()
{
    ProfileMemos& memos = Memos();
    const std::lock_guard<std::mutex> guard(memos.lock);
    const auto found = memos.byThread.find(GetCurrentThreadId());
    return found == memos.byThread.end() ? nullptr : &found->second;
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
    ProfileMemo* memo = ThreadMemo();
    if (memo == nullptr) {
        return read();
    }
    const auto known = (memo->*answers).find(id);
    if (known != (memo->*answers).end()) {
        return known->second;
    }
    return (memo->*answers).emplace(id, read()).first->second;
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

// The text without the blanks around it. (In a plain line, the only blank is the plain one.)
[[nodiscard]] std::wstring WithoutSpace(std::wstring text)
{
    TrimSpace(text);
    return text;
}

// A key the snapshot may answer for: printable ASCII, not a comment or section line, no "=".
[[nodiscard]] bool IsPlainKey(const std::wstring& key)
{
    return !key.empty() && key[0] != L';' && key[0] != L'[' &&
           std::all_of(key.begin(), key.end(), [](wchar_t c) { return c > L' ' && c < 0x7F && c != L'='; });
}

const SectionSnapshot& Snapshot(ProfileMemo& memo, const std::wstring& ini, const std::wstring& section)
{
    const std::wstring id = ReadId(L'P', ini, section, nullptr, 0);
    const auto known = memo.sections.find(id);
    if (known != memo.sections.end()) {
        return known->second;
    }
    SectionSnapshot snapshot;
    const ProfileText text = ReadProfileText(L'S', ini, section, nullptr, kSectionChars);
    const ProfileList lines = SplitProfileList(text.chars.data(), text.length, kSectionChars);
    snapshot.plain = !lines.cut;
    for (const std::wstring& line : lines.items) {
        const std::size_t equals = line.find(L'=');
        // Control characters and blanks other than the plain one: whether the key functions
        // trim them is theirs to say.
        const bool controls = std::any_of(line.begin(), line.end(), [](wchar_t c) {
            return c < L' ' || c == 0x7F || (c != L' ' && std::iswspace(c));
        });
        std::wstring name = equals == std::wstring::npos ? std::wstring() : WithoutSpace(line.substr(0, equals));
        if (controls || !IsPlainKey(name)) {
            snapshot.plain = false;
            break;
        }
        snapshot.lines.emplace_back(std::move(name), WithoutSpace(line.substr(equals + 1)));
    }
    return memo.sections.emplace(id, std::move(snapshot)).first->second;
}

// What the section's snapshot says of `key`: settled (a missing key, or the value of its one
// plain line), or not (the file is to be asked).
struct SnapshotAnswer {
    bool settled = false;
    bool found = false;
    std::wstring value;
};

SnapshotAnswer AskSnapshot(const std::wstring& ini, const std::wstring& section, const wchar_t* key)
{
    ProfileMemo* memo = ThreadMemo();
    if (memo == nullptr || key == nullptr || !IsPlainKey(key)) {
        return {};
    }
    const SectionSnapshot& snapshot = Snapshot(*memo, ini, section);
    if (!snapshot.plain) {
        return {};
    }
    SnapshotAnswer answer;
    int matches = 0;
    for (const auto& [name, value] : snapshot.lines) {
        if (CompareStringOrdinal(name.c_str(), -1, key, -1, TRUE) == CSTR_EQUAL) {
            ++matches;
            answer.value = value;
        }
    }
    // A key written twice, or a value in quotes (which the key functions take off), is left
    // to the file.
    const bool quoted = !answer.value.empty() && (answer.value.front() == L'"' || answer.value.front() == L'\'' ||
                                                  answer.value.back() == L'"' || answer.value.back() == L'\'');
    answer.found = matches > 0;
    answer.settled = matches == 0 || (matches == 1 && !quoted);
    return answer;
}

}  // namespace

void RememberProfileReads(bool on)
{
    ProfileMemos& memos = Memos();
    const std::lock_guard<std::mutex> guard(memos.lock);
    if (on) {
        (void)memos.byThread.try_emplace(GetCurrentThreadId());
    } else {
        memos.byThread.erase(GetCurrentThreadId());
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
    const SnapshotAnswer answer = AskSnapshot(ini_, section_, key);
    if (answer.settled && answer.value.size() + 1 < capacity) {
        return answer.value;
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
    // A missing key is the default; a plain decimal of at most nine digits is that number
    // (the profile functions read it so); anything else is the file's to answer.
    const SnapshotAnswer answer = AskSnapshot(ini_, section_, key);
    if (answer.settled && !answer.found) {
        return fallback;
    }
    const std::wstring& digits = answer.value;
    const std::size_t sign = !digits.empty() && digits[0] == L'-' ? 1 : 0;
    if (answer.settled && digits.size() > sign && digits.size() - sign <= 9 &&
        std::all_of(digits.begin() + static_cast<std::ptrdiff_t>(sign), digits.end(),
                    [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        return static_cast<std::int32_t>(std::wcstol(digits.c_str(), nullptr, 10));
    }
    return Remembered(&ProfileMemo::integers, ReadId(L'I', ini_, section_, key, fallback), [&] {
        return static_cast<std::int32_t>(GetPrivateProfileIntW(section_.c_str(), key, fallback, ini_.c_str()));
    });
}

}  // namespace kickoff
