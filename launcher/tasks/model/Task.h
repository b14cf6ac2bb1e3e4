#pragma once
// One configured action of a game's launch: one task section of gconfig.ini.
//
// A task type has one home: its class, a Settings struct with its keys, and a static Make
// that reads those keys from its section (SectionReader). The factory knows each type only
// by one row of its table (app/TaskFactory.cpp): keyword, code, Make and the facts the
// runner goes by.

#include "base/LaunchContext.h"
#include "base/Types.h"
#include "paths/GameFolder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kickoff {

class PlanSteps;
class SectionReader;
class TaskCheck;

enum TaskType : std::int32_t {
    kTaskLink = 1,
    kTaskFile = 2,
    kTaskReg = 3,
    kTaskRun = 4,
    kTaskUrl = 5,
    kTaskMsg = 6,
    kTaskShell = 7,
    kTaskIni = 8,
    kTaskAssReg = 9,
    kTaskJson = 10,
    kTaskXml = 11,
    kTaskWait = 12,
    kTaskDlg = 13,
};

// What a document edit would leave, computed by the task's own plan and edit code and written
// nowhere: the configuration checker shows it as a diff.
struct DocumentPreview {
    std::wstring path;
    std::string before;  // the document's bytes now
    std::string after;   // the bytes the run would leave (the same when it edits nothing)
};

// What the runner does after a task that ran in order.
enum class Next {
    Go,    // the next task of the list
    Stop,  // nothing more: "Next Task Will Stop" (a message whose continue is 0)
};

class Task {
public:
    Task(std::int32_t id, std::int32_t type, std::wstring name, std::int32_t wait, GameFolder game)
        : id(id), type(type), name(std::move(name)), wait(wait), game(std::move(game))
    {
    }
    virtual ~Task() = default;

    // Performs the task and reports every outcome through the log; never throws. The answer
    // of a task on a thread of its own is not read: only a task run in order can stop the run.
    virtual Next Run() = 0;

    // Explains the task to the configuration checker: the steps Run takes before it acts,
    // and nothing after them. Types with nothing to resolve keep this default.
    virtual void Check(TaskCheck& /*check*/) const {}

    // For a type that edits a document: takes the run's steps with `steps` up to the bytes it
    // would write, and writes nothing. False when the run would leave the document as it is
    // because a step fails or refuses (its lines say why), or for a type that edits none.
    [[nodiscard]] virtual bool PreviewDocument(PlanSteps& /*steps*/, DocumentPreview& /*preview*/) const
    {
        return false;
    }
    // Whether the type edits a document (PreviewDocument applies).
    [[nodiscard]] virtual bool EditsDocument() const noexcept { return false; }

    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    const std::int32_t id;
    const std::int32_t type;
    const std::wstring name;  // the section name as the file spells it; begins every log line
    const std::int32_t wait;  // 0: runs on a thread of its own (link and file tasks only)
    const GameFolder game;    // relative paths are taken below it
};

using TaskList = std::vector<std::shared_ptr<Task>>;


// What a task is made from besides its own section: the game it belongs to and the launch's
// own arguments. The run sequence (or the checker) fills it once; the factory hands it to
// every Make, which keeps what its type needs in the task.
struct TaskInputs {
    GameFolder game;
    LaunchContext launch = {};   // --bapos and --transmit of the launcher's command line
    IdList brightadPosIds = {};  // [main] addbrightadpos: the run tasks that get --bapos
    IdList transmitIds = {};     // [main] transmit: the run tasks that get --transmit
};

// Builds a task of one type from its section: the id comes from the section name.
using TaskMaker = std::shared_ptr<Task> (*)(std::int32_t id, const SectionReader& keys, const TaskInputs& inputs);

}  // namespace kickoff
