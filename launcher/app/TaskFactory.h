#pragma once
// Builds task objects from their gconfig.ini sections. Every task type is one row of the
// factory's table: its keyword, its type code, its Make and the facts the runner goes by.

#include "tasks/model/SectionReader.h"
#include "app/TaskConfig.h"

namespace kickoff {

// A section name's type part: the text before its first "_" (the whole name without one).
[[nodiscard]] std::wstring TaskTypePart(const std::wstring& sectionName);

// The type code of a section name's type part (the text before the first "_"): the first
// keyword of the table that begins with it, case-insensitively; 0 when none does.
[[nodiscard]] std::int32_t TaskTypeOfSection(const std::wstring& sectionName);

// Builds the object of the type's row, which reads its own keys and takes what it needs of
// the inputs; null for a code without a row.
[[nodiscard]] std::shared_ptr<Task> MakeTask(std::int32_t id, std::int32_t type, const std::wstring& sectionName,
                                             const std::wstring& iniPath, const TaskInputs& inputs);
// The same with the section's reader (the checker's records the keys the type reads).
[[nodiscard]] std::shared_ptr<Task> MakeTask(std::int32_t id, std::int32_t type, const SectionReader& keys,
                                             const TaskInputs& inputs);

// What the runner goes by, a type's columns of the factory's table.
struct TaskTypeFacts {
    // The first task of such a type that runs in order waits for the prerequisite thread.
    bool waitsForPrerequisites = false;
    // With wait=0 a task of the type runs on a thread of its own.
    bool mayRunApart = false;
};
// The facts of a type code; neither for a code without a row.
[[nodiscard]] TaskTypeFacts FactsOfType(std::int32_t type) noexcept;

// The keyword of a type code ("run"); empty for a code without a row.
[[nodiscard]] std::wstring TaskKeyword(std::int32_t type);
// Every keyword, in search order.
[[nodiscard]] std::vector<std::wstring> TaskKeywords();

// The sections the task list is built from, in list order: every section, or those idList
// names (unknown ids are logged and skipped).
[[nodiscard]] std::vector<const TaskSection*> SelectSections(const TaskConfig& config);

// The task list: every section in order, or the sections named by idList in its order
// (all sections of an id, each time it is listed); unknown ids are logged and skipped.
[[nodiscard]] TaskList SelectTasks(const TaskConfig& config, const TaskInputs& inputs);

}  // namespace kickoff
