#pragma once
// KickoffCheck's core: explains a game's gconfig.ini as the launcher in that game's folder
// would read it on this seat, without starting, copying, linking, importing, editing or
// showing anything. Everything goes through the launcher's own reading, factory, runner rules
// and task steps; a task type explains itself through its Check.

#include "paths/GameFolder.h"
#include "tasks/model/TaskCheck.h"

#include <cstdint>
#include <string>

namespace kickoff {

struct CheckResult {
    std::wstring iniPath;
    Findings findings;  // in explanation order: the file, [main], the tasks in list order, the rest
    std::int32_t taskCount = 0;
    std::int32_t errors = 0;
    std::int32_t warnings = 0;
    bool unreadable = false;  // the configuration file is there but cannot be read

    // 0 clean, 1 warnings, 2 errors.
    [[nodiscard]] int ExitCode() const noexcept { return errors > 0 ? 2 : warnings > 0 ? 1 : 0; }
};

// The game folder and configuration file an argument names: a game folder (its configuration
// file) or a configuration file (its folder's parent is the game's folder). False when the
// argument names neither.
[[nodiscard]] bool LocateGameConfig(const std::wstring& argument, GameFolder& game, std::wstring& iniPath);

// Explains the configuration at iniPath as the launcher in the game's folder would run it.
[[nodiscard]] CheckResult CheckGameConfig(const GameFolder& game, const std::wstring& iniPath);

// The key of `known` closest to `key` (letter case ignored), when it is a likely typo of it:
// at most two edits (an adjacent swap counts as one) and fewer than the key's length. Empty
// otherwise.
[[nodiscard]] std::wstring NearestKey(const std::wstring& key, const std::vector<std::wstring>& known);

}  // namespace kickoff
