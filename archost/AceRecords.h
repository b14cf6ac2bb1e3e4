#pragma once
// The records of the ACE library's 32-bit interface and its five functions, as the host uses
// them. Every record is plain little-endian 32-bit fields and 32-bit pointers. The records are
// declared with real pointers: in the x86 build, the one that talks to the real library, the
// offsets below are checked at compile time so that the program cannot drift from the
// library's layout. The x64 test build gets the natural 64-bit layout of the same declarations,
// which it shares with the stand-in library of the tests. Fields the host does not use are
// named by their x86 offset and stay zero.

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Checks a field's offset in the library's own (32-bit) layout; holds trivially in x64.
#define ARCHOST_LIBRARY_LAYOUT(Type, field, offset) \
    static_assert(sizeof(void*) != 4 || offsetof(Type, field) == (offset), #Type "." #field " must lie at " #offset)
#define ARCHOST_LIBRARY_SIZE(Type, bytes) \
    static_assert(sizeof(void*) != 4 || sizeof(Type) == (bytes), #Type " must be " #bytes " bytes")

namespace archost {

// What a handler answers the library.
inline constexpr int kAnswerGoOn = 0;
inline constexpr int kAnswerNo = 1;  // leave this file alone
inline constexpr int kAnswerCancel = 2;

// Record types (an event's first field).
inline constexpr std::uint32_t kGlobalEvent = 0;
inline constexpr std::uint32_t kArchiveEvent = 1;
inline constexpr std::uint32_t kFileEvent = 2;
inline constexpr std::uint32_t kProgressEvent = 7;
inline constexpr std::uint32_t kCrcEvent = 8;

// Event codes of the request and state handlers (the error codes are in the error table).
inline constexpr std::uint32_t kVolumeRequest = 801;
inline constexpr std::uint32_t kOverwriteRequest = 832;
inline constexpr std::uint32_t kPasswordRequest = 835;
inline constexpr std::uint32_t kFileStart = 1040;
inline constexpr std::uint32_t kProgressUpdate = 1056;
inline constexpr std::uint32_t kCrcChecked = 1072;

// The library's global data; its password pointer is the one the init record set.
struct AceGlobalData {
    std::uint32_t reserved0[6];
    char* password;
};
ARCHOST_LIBRARY_LAYOUT(AceGlobalData, password, 24);

struct AceArchiveData {
    char* path;  // the archive or current volume; room for 2048 bytes
};

struct AceFileData {
    char* name;      // the file's name in the archive
    char* destName;  // where it is extracted to
    std::uint32_t reserved8[6];
    std::uint32_t overwriteInfo[3];  // passed to the parent with an overwrite query
};
ARCHOST_LIBRARY_LAYOUT(AceFileData, destName, 4);
ARCHOST_LIBRARY_LAYOUT(AceFileData, overwriteInfo, 32);

// Progress counters, 64-bit also in the 32-bit interface.
struct AceProgressData {
    std::uint64_t counters[7];
};
// The counters the parent gets, by their offsets in the record, in the order it gets them.
inline constexpr std::size_t kProgressOffsets[4] = {32, 48, 8, 24};

struct AceEvent;
using AceHandler = int(WINAPI*)(AceEvent* event);

struct AceEvent {
    std::uint32_t type;
    std::uint32_t code;
    std::uint32_t operation;  // of a file-start event
    AceGlobalData* global;
    AceArchiveData* archive;
    AceFileData* file;
    union {
        AceProgressData* progress;  // progress events
        std::uint32_t crcPassed;    // CRC events: zero when the check failed
    };
};
ARCHOST_LIBRARY_LAYOUT(AceEvent, code, 4);
ARCHOST_LIBRARY_LAYOUT(AceEvent, operation, 8);
ARCHOST_LIBRARY_LAYOUT(AceEvent, global, 12);
ARCHOST_LIBRARY_LAYOUT(AceEvent, archive, 16);
ARCHOST_LIBRARY_LAYOUT(AceEvent, file, 20);
ARCHOST_LIBRARY_LAYOUT(AceEvent, progress, 24);
ARCHOST_LIBRARY_LAYOUT(AceEvent, crcPassed, 24);

struct AceInitRecord {
    std::uint32_t reserved0;
    // Settings the library's interface asks for; what they select is the library's business.
    std::uint32_t settingAt4;
    std::uint32_t settingAt8;
    char* buffer;  // lent to the library for the process's lifetime
    std::uint32_t bufferBytes;
    std::uint32_t reserved20;
    char* password;
    std::uint32_t reserved28[17];
    char* emptyText;
    std::uint32_t reserved100[19];
    AceHandler infoHandler;
    AceHandler errorHandler;
    AceHandler requestHandler;
    AceHandler stateHandler;
    std::uint32_t reserved192[32];
};
ARCHOST_LIBRARY_LAYOUT(AceInitRecord, settingAt4, 4);
ARCHOST_LIBRARY_LAYOUT(AceInitRecord, settingAt8, 8);
ARCHOST_LIBRARY_LAYOUT(AceInitRecord, buffer, 12);
ARCHOST_LIBRARY_LAYOUT(AceInitRecord, bufferBytes, 16);
ARCHOST_LIBRARY_LAYOUT(AceInitRecord, password, 24);
ARCHOST_LIBRARY_LAYOUT(AceInitRecord, emptyText, 96);
ARCHOST_LIBRARY_LAYOUT(AceInitRecord, infoHandler, 176);
ARCHOST_LIBRARY_LAYOUT(AceInitRecord, errorHandler, 180);
ARCHOST_LIBRARY_LAYOUT(AceInitRecord, requestHandler, 184);
ARCHOST_LIBRARY_LAYOUT(AceInitRecord, stateHandler, 188);
ARCHOST_LIBRARY_SIZE(AceInitRecord, 320);

struct AceTestRecord {
    char* emptyText0;
    char* names;  // each name followed by CR, then NUL
    char* emptyText8;
    std::uint32_t flagAt12;  // 0 for a test
    std::uint32_t reserved16[16];
    char* password;
    std::uint32_t reserved84[16];
};
ARCHOST_LIBRARY_LAYOUT(AceTestRecord, names, 4);
ARCHOST_LIBRARY_LAYOUT(AceTestRecord, emptyText8, 8);
ARCHOST_LIBRARY_LAYOUT(AceTestRecord, flagAt12, 12);
ARCHOST_LIBRARY_LAYOUT(AceTestRecord, password, 80);
ARCHOST_LIBRARY_SIZE(AceTestRecord, 0x94);

struct AceExtractRecord {
    char* emptyText0;
    char* names;
    char* emptyText8;
    std::uint32_t flagAt12;  // 1 for an extract
    std::uint32_t reserved16[16];
    char* destDir;
    std::uint32_t withoutPaths;  // 1: leave out the folder paths stored in the archive
    char* password;
    std::uint32_t reserved92[16];
};
ARCHOST_LIBRARY_LAYOUT(AceExtractRecord, names, 4);
ARCHOST_LIBRARY_LAYOUT(AceExtractRecord, emptyText8, 8);
ARCHOST_LIBRARY_LAYOUT(AceExtractRecord, flagAt12, 12);
ARCHOST_LIBRARY_LAYOUT(AceExtractRecord, destDir, 80);
ARCHOST_LIBRARY_LAYOUT(AceExtractRecord, withoutPaths, 84);
ARCHOST_LIBRARY_LAYOUT(AceExtractRecord, password, 88);
ARCHOST_LIBRARY_SIZE(AceExtractRecord, 0x9C);

// The library's functions, in its published calling convention (stdcall in the 32-bit
// interface; x64 has only one).
using AceInitDllFn = int(WINAPI*)(AceInitRecord* init);
using AceTestFn = int(WINAPI*)(const char* archive, AceTestRecord* test);
using AceExtractFn = int(WINAPI*)(const char* archive, AceExtractRecord* extract);

}  // namespace archost
