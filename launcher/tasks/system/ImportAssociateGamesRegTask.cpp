/*
 * Imports the registry files of other games named in a "|"-separated list. GamePieces cuts the
 * list, RegFileOf turns a piece into a game folder and a registry file that exists, and the
 * helpers shared with ImportRegTask fill in the file's placeholders with that game's folder. Check
 * stops there and notes the file; Run goes on to write the filled-in copy and start the import. A
 * piece that fails is logged and skipped, so the games after it still get their turn.
 */
#include "tasks/system/ImportAssociateGamesRegTask.h"

#include "base/FileSystem.h"
#include "base/TextHelpers.h"
#include "tasks/model/SectionReader.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"
#include "paths/GamePath.h"
#include "paths/PathVariables.h"
#include "tasks/system/ImportRegTask.h"
#include "tasks/system/ProcessLaunch.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace kickoff {

namespace {

// The game id a piece names: its leading decimal digits, an optional sign before them; a piece
// without them names game 0. False for a number outside the int32 range: wrapped, it would
// name another game and import that game's registry file.
bool GameIdOf(const std::wstring& piece, std::int32_t& gid)
{
    std::size_t pos = 0;
    const bool negative = pos < piece.size() && piece[pos] == L'-';
    if (pos < piece.size() && (piece[pos] == L'-' || piece[pos] == L'+')) {
        ++pos;
    }
    std::int64_t value = 0;
    for (; pos < piece.size() && piece[pos] >= L'0' && piece[pos] <= L'9'; ++pos) {
        value = value * 10 + (piece[pos] - L'0');
        // Tested after each digit, so the sum stays far from the int64 limit however long the
        // piece is. The bound is one above INT32_MAX to let -2147483648 through; 2147483648
        // without the sign also passes here and is refused below.
        if (value > static_cast<std::int64_t>(INT32_MAX) + 1) {
            return false;
        }
    }
    value = negative ? -value : value;
    if (value > INT32_MAX) {
        return false;
    }
    gid = static_cast<std::int32_t>(value);
    return true;
}

// The pieces of ass_gids between "|", trimmed; empty ones name no game.
std::vector<std::wstring> GamePieces(const std::wstring& assGids)
{
    std::vector<std::wstring> pieces;
    for (std::wstring piece : SplitText(assGids, L'|')) {
        TrimSpace(piece);
        // Left in, an empty piece would be read as game 0: "7||9" has to give two games, not
        // three.
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

}  // namespace

std::shared_ptr<Task> ImportAssociateGamesRegTask::Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs)
{
    return std::make_shared<ImportAssociateGamesRegTask>(id, keys.section(), Settings{keys.Raw(L"ass_gids")}, inputs.game);
}

bool ImportAssociateGamesRegTask::RegFileOf(const std::wstring& piece, std::int32_t& gid, GameFolder& other,
                                            std::wstring& cfgPath) const
{
    Logger& log = Logger::Instance();
    if (!GameIdOf(piece, gid)) {
        log.Print(Error, L"%s Game Id Out Of Range: %s", name.c_str(), piece.c_str());
        return false;
    }
    std::wstring folder;
    // Success with an empty folder counts as a failure too: there would be no root to build the
    // registry file's path on.
    if (!GetGamePath(gid, folder) || folder.empty()) {
        log.Print(Error, L"%s GetGamePath Fail gid=%s, Error=%u", name.c_str(), piece.c_str(), GetLastError());
        return false;
    }
    other = GameFolder(folder);
    cfgPath = other.AssociationRegistryPath();
    if (!PathExists(cfgPath)) {
        log.Print(Error, L"%s File Not Exist: %s", name.c_str(), cfgPath.c_str());
        return false;
    }
    return true;
}

void ImportAssociateGamesRegTask::Check(TaskCheck& check) const
{
    check.OnKey(L"ass_gids");
    const std::vector<std::wstring> pieces = GamePieces(settings.assGids);
    for (const std::wstring& piece : pieces) {
        std::int32_t gid = 0;
        GameFolder other;
        std::wstring cfgPath;
        FilledRegFile filled;
        // Root() goes in whole here, while ImportRegTask cuts off its trailing backslash.
        if (RegFileOf(piece, gid, other, cfgPath) && FillRegFileLogged(name, cfgPath, other.Root(), L'\\', filled)) {
            check.Note(FormatText(L"Game %d -> %s", gid, cfgPath.c_str()));
        }
    }
    // A list such as " | " has text but no pieces, so the pieces are tested and not the setting.
    if (pieces.empty()) {
        check.Warn(L"ass_gids names no game: the task imports nothing");
    }
}

Next ImportAssociateGamesRegTask::Run()
{
    Logger& log = Logger::Instance();
    for (const std::wstring& piece : GamePieces(settings.assGids)) {
        std::int32_t gid = 0;
        GameFolder other;
        std::wstring cfgPath;
        if (!RegFileOf(piece, gid, other, cfgPath)) {
            continue;
        }
        // The path of the copy is asked of this task's game, not of the one the file belongs to;
        // the gid says which game it is for.
        const std::wstring copyPath = game.AssociationCopyPath(gid);
        FilledRegFile filled;
        if (!FillRegFileLogged(name, cfgPath, other.Root(), L'\\', filled)) {
            continue;
        }
        const std::wstring importPath = RegFileToImport(name, cfgPath, filled, copyPath);
        if (importPath.empty()) {
            continue;
        }
        // Not awaited: each import runs while the next game is prepared.
        const bool ok = ImportReg(importPath);
        log.Print(Info, L"%s ImportReg %s, Error=%u: %s", name.c_str(), ok ? L"Success" : L"Fail", GetLastError(),
                  importPath.c_str());
    }
    return Next::Go;
}

}  // namespace kickoff
