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

    ImportAssociateGamesRegTask(std::int32_t id, std::wstring name, Settings settings)
        : Task(id, kTaskAssReg, std::move(name), 1), settings(std::move(settings))
    {
    }

    static std::shared_ptr<Task> Make(std::int32_t id, const SectionReader& keys);
    Next Run() override;
    void Check(TaskCheck& check) const override;

    const Settings settings;

private:
    // The registry file of the game one piece of ass_gids names; false (logged) when the
    // piece names no game of this seat or the game has none.
    [[nodiscard]] bool RegFileOf(const std::wstring& piece, std::int32_t& gid, std::wstring& gameFolder,
                                 std::wstring& cfgPath) const;
};

}  // namespace kickoff
