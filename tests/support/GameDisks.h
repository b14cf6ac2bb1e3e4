#pragma once
// Copies of a game on the test seat's game disks. The Wine prefix of the tests has fixed
// drives D: to G:, a removable A: and an optical H: (scripts/wine-run.sh). Each GameCopies
// has a folder name of its own, so tests never see each other's copies; every copy made is
// removed again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kickoff::test {

class GameCopies {
public:
    GameCopies();
    ~GameCopies();
    GameCopies(const GameCopies&) = delete;
    GameCopies& operator=(const GameCopies&) = delete;

    // "Games\kt-..." : the folder below a drive's root.
    [[nodiscard]] const std::wstring& name() const { return name_; }
    // The copy's folder on a drive, without a trailing backslash ("D:\Games\kt-...").
    [[nodiscard]] std::wstring On(wchar_t drive) const;

    // Creates the copy on a drive; with a marker time (seconds from a fixed day) the marker
    // file is written with that modification time.
    void Create(wchar_t drive, std::optional<std::int64_t> markerSeconds = std::nullopt);

private:
    std::wstring name_;
    std::vector<wchar_t> drives_;
};

class CafeClient;

// Creates the game's copy on a drive and records it with the café client under `gid`;
// returns the copy's folder with a trailing backslash, as GetGamePath gives it.
std::wstring RegisterGame(CafeClient& client, GameCopies& copies, int gid, wchar_t drive);

}  // namespace kickoff::test
