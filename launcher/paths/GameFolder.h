#pragma once
// A game's folder on the game disk (the folder Kickoff64.exe lies in) and the names of the
// game's own files below it. The names are spelled here and nowhere else.

#include <cstdint>
#include <string>

namespace kickoff {

class GameFolder {
public:
    // No folder: relative paths cannot be resolved and the game's files are not found.
    GameFolder() = default;
    // `root` names the folder; a trailing backslash is added when it has none.
    explicit GameFolder(std::wstring root);

    // The folder of the running program; empty when its path cannot be read.
    [[nodiscard]] static GameFolder OfProgram();

    // The folder with its trailing backslash; empty for no folder.
    [[nodiscard]] const std::wstring& Root() const noexcept { return root_; }
    [[nodiscard]] bool empty() const noexcept { return root_.empty(); }

    // gamepatch\ below the folder, with its trailing backslash.
    [[nodiscard]] std::wstring PatchFolder() const;
    // gamepatch\gconfig.ini: the game's tasks.
    [[nodiscard]] std::wstring ConfigPath() const;
    // gamepatch\Res.dat: the launcher dialog's skin package.
    [[nodiscard]] std::wstring SkinPackagePath() const;
    // gamepatch\<program name>.log: the log of a run of the running program.
    [[nodiscard]] std::wstring LogPath() const;
    // GamePatch\reg.cfg: the registry file the assreg task of another game imports.
    [[nodiscard]] std::wstring AssociationRegistryPath() const;
    // GamePatch\<gid>.reg: the filled-in copy of game gid's reg.cfg that the assreg task writes.
    [[nodiscard]] std::wstring AssociationCopyPath(std::int32_t gid) const;

    // The log's name below the folder for a program's module path: "gamepatch\" + file name
    // without its last extension + ".log", or "gamepatch\Kickoff64.log" when the path has no
    // usable name.
    [[nodiscard]] static std::wstring LogFileName(const std::wstring& modulePath);

private:
    std::wstring root_;
};

}  // namespace kickoff
