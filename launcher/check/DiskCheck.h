#pragma once
// KickoffCheck over a whole game disk: every game folder below a folder is checked as a single
// game would be, several at a time, and reported in the order the disk lists them.

#include "check/ConfigCheck.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kickoff {

// How many folder levels below the given folder games are looked for (a game disk keeps its
// games at D:\Games\<game> or one category deeper).
constexpr int kMaxDiskDepth = 4;

// Whether `folder` (with a trailing backslash) holds a game: gamepatch\gconfig.ini is there.
[[nodiscard]] bool IsGameFolder(const std::wstring& folder);

// The game folders below `folder` (trailing backslashes), in the order the disk lists them, at
// most kMaxDiskDepth levels deep. A game's own folders are not searched, nor links to folders
// (a link may lead back up the tree).
[[nodiscard]] std::vector<std::wstring> FindGames(const std::wstring& folder);

// The counts of a disk's check.
struct DiskSummary {
    std::int32_t games = 0;
    std::int32_t clean = 0;
    std::int32_t withWarnings = 0;
    std::int32_t withErrors = 0;
    std::int32_t unreadable = 0;
    int exitCode = 0;  // the worst of the games

    void Add(const CheckResult& result);
};

// Checks each game with `workers` threads (at least one) and hands every result to `report`
// in the games' order, on the calling thread, as soon as it and those before it are done: only
// the results of games whose turn has not come yet are kept.
using GameReport = std::function<void(std::size_t index, const GameFolder& game, const CheckResult& result)>;
void CheckGames(const std::vector<std::wstring>& games, unsigned workers, const GameReport& report);

}  // namespace kickoff
