#pragma once
// The runtime packages a game needs (runtime_N sections of gconfig.ini): checked on the
// prerequisite thread, and the missing ones installed one after the other.

#include "paths/GameFolder.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kickoff {

// How an item tells whether its package is already on the seat (key checkType).
enum CheckType : std::int32_t {
    kCheckFileVersion = 1,    // checkPath's file version equals checkVerion
    kCheckUninstallKey = 2,   // an alternative of checkPath names an uninstall entry (either view)
    kCheckFileExists = 3,     // an alternative of checkPath is an existing file or folder
    kCheckDisplayName32 = 4,  // instName occurs in a DisplayName of the 32-bit view's entries
    kCheckDisplayName64 = 5,  // the same in the 64-bit view
};

// The keys of a runtime_N section (instFileWin7 and instParamWin7 are read from Windows 7 on).
inline constexpr const wchar_t* kRuntimeItemKeys[] = {L"checkType", L"checkPath", L"checkVerion", L"instName",
                                                      L"instFile", L"instParam", L"instFileWin7", L"instParamWin7"};

// runtime_1 ... runtime_29 at most.
constexpr std::int32_t kMaxRuntimeItems = 29;
// Only the first pieces of a "|"-separated checkPath are looked at.
constexpr std::size_t kMaxCheckAlternatives = 10;
// A key value of a runtime section is read whole up to this many characters; a longer one is
// refused (the item is left out) rather than cut into another path or name.
constexpr std::size_t kRuntimeValueChars = 2599;

// One runtime_N section.
struct RuntimeItem {
    std::wstring section;  // "runtime_3": names the section in lines about the section itself
    std::int32_t checkType = 0;
    std::wstring checkPath;
    std::wstring checkVersion;  // the key is spelled checkVerion in every gconfig.ini
    std::wstring instName;
    std::wstring instFile;   // instFileWin7 instead, from Windows 7 on, when that is set
    std::wstring instParam;  // instParamWin7 together with instFileWin7
    bool present = false;    // the check found the package
    bool skipped = false;    // the check cannot be made: neither present nor installed
};

// The body of the prerequisite thread: reads the game's configuration, checks every item,
// then installs each one not present, in section order, from the game's folder.
void RunPrerequisites(const GameFolder& game);

// The items of runtime_1, runtime_2, ... up to the first section without a valid checkType.
// `read`, when given, receives the name of every section read, those of items left out for a
// value too long included.
[[nodiscard]] std::vector<RuntimeItem> ReadRuntimeItems(const std::wstring& configPath,
                                                        std::vector<std::wstring>* read = nullptr);

// Sets `present` (or `skipped`) of every item.
void CheckRuntimeItems(std::vector<RuntimeItem>& items);

// Whether `text` occurs, ignoring letter case, in the DisplayName of an uninstall entry of
// one registry view (KEY_WOW64_32KEY or KEY_WOW64_64KEY).
[[nodiscard]] bool FindUninstallEntry(const std::wstring& text, REGSAM view);

// The item's installer below `dir`; false (logged) when its path is too long or nothing is there.
[[nodiscard]] bool FindInstaller(const RuntimeItem& item, const std::wstring& dir, std::wstring& installer);

// Runs the item's installer from `dir` and waits for it to end; logs the outcome.
void InstallRuntimeItem(const RuntimeItem& item, const std::wstring& dir);

// Whether the system is Windows 7 (6.1) or later, where instFileWin7 applies.
[[nodiscard]] bool IsWindows7OrLater(const OSVERSIONINFOW& version) noexcept;

}  // namespace kickoff
