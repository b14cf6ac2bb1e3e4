#pragma once
// The block the archiver parent shares with the host: the first 64 KB of a named mapping that
// the parent creates. Both sides write a message's data fields first and its state code last;
// the other side polls the state code. Every number is little-endian and every text an 8-bit
// string ended by a NUL inside its field, passed on byte for byte.
//
// The layout holds no pointers, so it is the same in the x86 host and the x64 test build, and
// the checks below run in both.

#include <cstddef>
#include <cstdint>

namespace archost {

inline constexpr std::size_t kBlockBytes = 0x10000;
// archiveName, destDir and messageText.
inline constexpr std::size_t kTextField = 2048;
inline constexpr std::size_t kPasswordField = 128;
// The parent's list of names starts where archiveName does and may run on to the block's end.
inline constexpr std::size_t kNameListOffset = 4;

// State codes. From 13 on, each odd code is a message of the host and the next even code the
// parent's reply; 9 to 11 share the reply 12; Progress has none.
enum class HostState : std::int32_t {
    Ready = 1,
    NoLibrary = 2,
    ListPosted = 3,
    ListTaken = 4,
    Start = 5,
    Failed = 6,
    Done = 7,
    FileOp1 = 9,
    FileOp2 = 10,
    FileExtract = 11,
    NoticeSeen = 12,
    Report = 13,
    ReportSeen = 14,
    PasswordQuery = 15,
    PasswordGiven = 16,
    OverwriteQuery = 17,
    OverwriteAnswer = 18,
    VolumeQuery = 19,
    VolumeAnswer = 20,
    ExtractQuery = 21,
    ExtractAnswer = 22,
    Progress = 23,
};

[[nodiscard]] constexpr std::int32_t Code(HostState state) noexcept
{
    return static_cast<std::int32_t>(state);
}

struct HostBlock {
    std::int32_t state;
    char archiveName[kTextField];  // the list in the list phase; the archive (or next volume) later
    std::uint8_t testOnly;
    char destDir[kTextField];
    std::uint8_t keepPaths;
    char password[kPasswordField];
    char messageText[kTextField];
    std::uint8_t reserved1[2];
    std::int32_t code;
    std::uint8_t reserved2[4];
    std::uint32_t overwriteInfo[3];
    std::uint8_t reserved3[4];
    std::uint64_t progress[4];
    std::uint8_t abort;
    std::uint8_t reserved4[kBlockBytes - 6337];
};

static_assert(offsetof(HostBlock, archiveName) == 0x4);
static_assert(offsetof(HostBlock, testOnly) == 0x804);
static_assert(offsetof(HostBlock, destDir) == 0x805);
static_assert(offsetof(HostBlock, keepPaths) == 0x1005);
static_assert(offsetof(HostBlock, password) == 0x1006);
static_assert(offsetof(HostBlock, messageText) == 0x1086);
static_assert(offsetof(HostBlock, code) == 0x1888);
static_assert(offsetof(HostBlock, overwriteInfo) == 0x1890);
static_assert(offsetof(HostBlock, progress) == 0x18A0);
static_assert(offsetof(HostBlock, abort) == 0x18C0);
static_assert(sizeof(HostBlock) == kBlockBytes);

// The other process changes `state` and `abort` at any time: every look reads them afresh from
// the shared memory, and a store of `state` is ordered after the stores of the message's data
// (a release store; the acquiring load orders the reader's look at the data after it).
[[nodiscard]] inline std::int32_t LoadState(const HostBlock& block) noexcept
{
    return __atomic_load_n(&block.state, __ATOMIC_ACQUIRE);
}

inline void StoreState(HostBlock& block, std::int32_t code) noexcept
{
    __atomic_store_n(&block.state, code, __ATOMIC_RELEASE);
}

inline void StoreState(HostBlock& block, HostState state) noexcept
{
    StoreState(block, Code(state));
}

[[nodiscard]] inline bool AbortSet(const HostBlock& block) noexcept
{
    return __atomic_load_n(&block.abort, __ATOMIC_ACQUIRE) != 0;
}

inline void SetAbort(HostBlock& block) noexcept
{
    __atomic_store_n(&block.abort, std::uint8_t{1}, __ATOMIC_RELEASE);
}

}  // namespace archost
