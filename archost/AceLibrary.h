#pragma once
// Loading, initialising and driving the ACE library that lies beside the host.

#include "archost/AceRecords.h"
#include "archost/Handles.h"
#include "archost/HostBlock.h"

#include <windows.h>

#include <vector>

namespace archost {

struct AceLibrary {
    UniqueModule module;
    AceInitDllFn initDll = nullptr;
    AceTestFn test = nullptr;
    AceExtractFn extract = nullptr;
};

// Loads UnAceV2.Dll from the host's own folder, by its full path only, and resolves its five
// functions. False (with the reason in the last-error code) when the host's path cannot be
// had, the library cannot be loaded or lacks a function; the library is released again then.
[[nodiscard]] bool LoadAceLibrary(AceLibrary& library) noexcept;

// Hands the library the host's handlers and buffers. False when a structured exception left
// the library's initialisation (what the library returns is not looked at).
[[nodiscard]] bool InitAceLibrary(const AceLibrary& library) noexcept;

// Tests (testOnly set) or extracts the archive named in the block, with the names of `names`
// (the library's form). False when a structured exception left the library's call; otherwise
// `result` holds what the library returned.
[[nodiscard]] bool RunAceOperation(const AceLibrary& library, HostBlock& block, std::vector<char>& names,
                                   int& result) noexcept;

}  // namespace archost
