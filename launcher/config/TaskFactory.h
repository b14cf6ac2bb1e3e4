#pragma once
// Builds task objects from their gconfig.ini sections. Every task type is one row of the
// factory's table: its keyword, its type code and its Make.

#include "config/TaskConfig.h"

namespace kickoff {

// The type code of a section name's type part (the text before the first "_"): the first
// keyword of the table that begins with it, case-insensitively; 0 when none does.
[[nodiscard]] std::int32_t TaskTypeOfSection(const std::wstring& sectionName);

// Builds the object of the type's row, which reads its own keys; null for a code without a
// row.
[[nodiscard]] std::shared_ptr<Task> MakeTask(std::int32_t id, std::int32_t type, const std::wstring& sectionName,
                                             const std::wstring& iniPath);

// The task list: every section in order, or the sections named by idList in its order
// (all sections of an id, each time it is listed); unknown ids are logged and skipped.
[[nodiscard]] TaskList SelectTasks(const TaskConfig& config);

}  // namespace kickoff
