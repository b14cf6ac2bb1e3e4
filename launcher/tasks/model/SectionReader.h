#pragma once
// The keys of one gconfig.ini section, read through the Windows private-profile functions.
// Every task type reads its own keys through this in its own Make.

#include "base/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kickoff {

// Buffer sizes of the private-profile reads, terminators included.
constexpr std::size_t kIniValueChars = 2600;  // one string value
constexpr std::size_t kSectionChars = 2600;   // one whole section

// Within a process that changes no configuration file while it reads them (the configuration
// checker, which reads every key once to learn what a task reads and again to show it), the
// same read gives the same answer: while remembering is on, on the calling thread, each
// distinct read of the private-profile functions is made once and its answer kept, and a
// section is listed once and its keys answered from that listing where its lines are plain
// (ASCII keys, no control characters or blanks other than the plain one; a key written
// twice or with a quoted value is read from the file). Under Wine every read opens the file
// and the registry's INI mapping anew. Turning it off forgets everything. Off by default:
// the launcher's own tasks may edit the configuration between its reads.
void RememberProfileReads(bool on);

// The whole section as (key, value) pairs in file order, both trimmed; text after a second
// "=" is dropped, a line without "=" gives an empty value. Lines past the buffer are not
// seen (one Warning line says so).
[[nodiscard]] KeyValuePairs ReadSectionPairs(const std::wstring& iniPath, const std::wstring& section);

// One key a task type asked its reader for: the configuration checker shows the keys a
// section's type reads (with their defaults) and calls every other key of the section unknown.
struct KeyRead {
    enum Kind : std::int32_t { Text, Integer, WholeSection };
    std::wstring key;  // empty for WholeSection
    Kind kind = Text;
    std::int32_t fallback = 0;  // Integer: the default
};
using KeyReads = std::vector<KeyRead>;

class SectionReader {
public:
    // `reads`, when given, receives every key read through this reader, in reading order.
    SectionReader(std::wstring iniPath, std::wstring section, KeyReads* reads = nullptr)
        : ini_(std::move(iniPath)), section_(std::move(section)), reads_(reads)
    {
    }

    [[nodiscard]] const std::wstring& iniPath() const noexcept { return ini_; }
    // The section name as the file spells it.
    [[nodiscard]] const std::wstring& section() const noexcept { return section_; }

    // The value as the private-profile functions give it (they drop blanks around a value
    // that is not quoted); empty when the key is missing.
    [[nodiscard]] std::wstring Raw(const wchar_t* key) const { return Raw(key, kIniValueChars); }
    // The same with a buffer of `capacity` characters, terminator included.
    [[nodiscard]] std::wstring Raw(const wchar_t* key, std::size_t capacity) const;
    // Raw, then white space removed at both ends.
    [[nodiscard]] std::wstring Trimmed(const wchar_t* key) const;
    // The integer the private-profile functions read (they wrap modulo 2^32), or fallback
    // when the key is missing.
    [[nodiscard]] std::int32_t Int(const wchar_t* key, std::int32_t fallback) const;
    // ReadSectionPairs of this section.
    [[nodiscard]] KeyValuePairs Pairs() const;

    // Reads made before the section's key names are listed: a reader that asks for more keys
    // than this (the INI task's skv1 to skv199, a dialog's buttons, a runtime item) lists them
    // once and answers a key that is not there with its default, without asking the file.
    // Under Wine every read opens the file and the registry's INI mapping anew.
    static constexpr int kReadsBeforeListing = 4;
    // The key list's buffer, first and largest; a longer list is not used (every key is read).
    static constexpr std::size_t kKeyListChars = kSectionChars;
    static constexpr std::size_t kMaxKeyListChars = 64 * 1024;

private:
    void Record(const wchar_t* key, KeyRead::Kind kind, std::int32_t fallback) const;
    // False only when the section's key names are listed and `key` is not among them; the
    // private-profile functions would then answer the default.
    [[nodiscard]] bool MayHave(const wchar_t* key) const;

    std::wstring ini_;
    std::wstring section_;
    KeyReads* reads_ = nullptr;
    mutable int unlistedReads_ = 0;
    mutable bool listed_ = false;
    mutable bool keysKnown_ = false;
    mutable std::vector<std::wstring> keys_;
};

// A double-null-terminated list that GetPrivateProfileSectionNamesW or GetPrivateProfileSectionW
// wrote into a buffer of `capacity` characters, `length` being their result. When the list
// does not fit, they cut its last item short and return capacity - 2: that item is dropped
// (`cut` is set), since a cut section name or line would be read as another one.
struct ProfileList {
    std::vector<std::wstring> items;
    bool cut = false;
};
[[nodiscard]] ProfileList SplitProfileList(const wchar_t* list, std::size_t length, std::size_t capacity);

}  // namespace kickoff
