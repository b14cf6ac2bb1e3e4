#pragma once
// Reading gamepatch\gconfig.ini: the [main] keys, the id lists and the task sections. The
// file is read only through the Windows private-profile functions, so its syntax, encodings
// and case-insensitive names are theirs.

#include "base/LaunchContext.h"
#include "base/Types.h"
#include "paths/GameFolder.h"
#include "tasks/model/SectionReader.h"
#include "tasks/model/Task.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kickoff {

// Buffer sizes of the private-profile reads, terminators included.
constexpr std::size_t kIdListChars = 260;          // an id list of [main]
constexpr std::size_t kSectionNamesChars = 26000;  // all section names

struct TaskSection {
    std::int32_t id = 0;
    std::int32_t type = 0;
    std::wstring sectionName;  // as the file spells it
};

struct TaskConfig {
    std::int32_t gid = 0;
    std::int32_t clickReport = 0;
    std::wstring iniPath;
    IdList idList;
    std::vector<TaskSection> sections;  // ascending id, file order among equal ids
    IdList brightadPosIds;
    IdList transmitIds;
    // What the checker explains; the launcher does not use them.
    std::wstring idListText;          // [main] idlist as read
    std::wstring brightadPosText;     // [main] addbrightadpos as read
    std::wstring transmitListText;    // [main] transmit as read
    std::vector<std::wstring> unknownSections;  // names whose type part matches no keyword
    std::vector<std::wstring> runtimeSections;  // runtime_ sections, in file order
    KeyReads mainReads;                          // the [main] keys read here (write_log is the log's)
    bool sectionNamesCut = false;     // later sections were not seen
};

// Fills everything but iniPath from the file iniPath names. A missing file leaves all empty.
void ReadTaskConfig(TaskConfig& config);

// The id part of a section name (after the first "_") as an integer; 0 without one.
[[nodiscard]] std::int32_t TaskIdOfSection(const std::wstring& sectionName);
// Whether a trimmed piece of an id list is used: not empty, made of digits and "-" only.
[[nodiscard]] bool IsIdPiece(const std::wstring& piece);
// Parses an id list: pieces between commas, trimmed, used only when IsIdPiece.
// `dropped`, when given, receives every piece that was not used (trimmed).
[[nodiscard]] IdList ParseIdList(const std::wstring& text, std::vector<std::wstring>* dropped = nullptr);

// The inputs the tasks of `config` are made with: the game, the launch's arguments and the
// [main] lists of the run tasks that get them.
[[nodiscard]] TaskInputs TaskInputsOf(const TaskConfig& config, const GameFolder& game, const LaunchContext& launch);

// Reads the configuration file at iniPath into `config` and builds the ordered task list of
// `game` for this launch. Logs "LoadTask gid=<gid>, Count=<tasks>".
[[nodiscard]] TaskList LoadTask(const std::wstring& iniPath, const GameFolder& game, const LaunchContext& launch,
                                TaskConfig& config);

}  // namespace kickoff
