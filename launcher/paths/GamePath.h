#pragma once
// A game id to the game's folder on this seat, from the café client's records, the SSD game
// disk and the marker files of the game's copies.

#include "base/Handles.h"

#include <cstdint>
#include <string>

namespace kickoff {

// The café client's key under HKEY_LOCAL_MACHINE, always read in the 32-bit view.
constexpr const wchar_t* kClientKeyPath = L"SOFTWARE\\{5A0C31D2-7E64-4f18-9B2D-0C4E8A6B13F7}";

// Opens `subkey` of HKEY_LOCAL_MACHINE for reading in the 32-bit view; empty (the status in
// the last-error code) when that fails.
[[nodiscard]] UniqueKey OpenClientKey(const std::wstring& subkey);

// The install folder of the client's GInfo record of `gid` (piece 2 of "a|dir|b..."), with
// a trailing backslash when not empty. False when there is no record of three pieces.
[[nodiscard]] bool GetRegGamePath(std::int32_t gid, std::wstring& directory);

// The folder to use for game `gid`, ending with a backslash: the recorded folder moved to
// the drive where the game is, the SSD game disk's copy when it is at least as new.
// True even when no copy exists anywhere; false (and `directory` emptied) without a record.
[[nodiscard]] bool GetGamePath(std::int32_t gid, std::wstring& directory);

}  // namespace kickoff
