#pragma once

#include "tasks/model/Task.h"

#include <string>

namespace kickoff {

// Imports the registry files of associated games.
class ImportAssociateGamesRegTask final : public Task {
public:
    struct Settings {
        std::wstring assGids;  // game ids separated by "|", as read (not trimmed)
    };

    ImportAssociateGamesRegTask(std::int32_t id, std::wstring name, Settings settings, GameFolder game)
        : Task(id, kTaskAssReg, std::move(name), 1, std::move(game)), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs);
    Next Run() override;
    void Check(TaskCheck& check) const override;

    const Settings settings;

private:
    // The game one piece of ass_gids names and its registry file; false (logged) when the
    // piece names no game of this seat or the game has none.
    [[nodiscard]] bool RegFileOf(const std::wstring& piece, std::int32_t& gid, GameFolder& other,
                                 std::wstring& cfgPath) const;
};

}  // namespace kickoff
