#pragma once
// Builds task objects from their gconfig.ini sections.

#include "TaskConfig.h"

namespace kickoff {

// Reads the section's keys and builds the object of its type; null for a code outside 1..13.
[[nodiscard]] std::shared_ptr<Task> MakeTask(std::int32_t id, std::int32_t type, const std::wstring& sectionName,
                                             const std::wstring& iniPath);

// The task list: every section in order, or the sections named by idList in its order
// (all sections of an id, each time it is listed); unknown ids are logged and skipped.
[[nodiscard]] TaskList SelectTasks(const TaskConfig& config);

}  // namespace kickoff
