#pragma once
// What the configuration checker finds in gconfig.ini without running anything. A task type's
// Check takes its plan (PlanSteps.h), the steps its Run takes before it acts (resolving paths,
// loading and editing a document in memory, parsing its entries), and stops there; what those
// steps log becomes findings of the section and key being checked, marked as the launcher's
// own lines.

#include "base/Logger.h"
#include "paths/GameFolder.h"
#include "tasks/model/PlanSteps.h"
#include "tasks/model/SectionReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kickoff {

enum class Severity : std::int32_t {
    Note = 0,     // explanation: a value as read, a path as resolved
    Warning = 1,  // likely a mistake; the launcher goes on
    Error = 2,    // the step fails on this seat
};

struct Finding {
    std::wstring section;  // empty: the file as a whole
    std::wstring key;      // empty: the section as a whole
    Severity severity = Severity::Note;
    std::wstring message;
    // A line the launcher writes to its log (level and text) when it runs the task on this
    // seat; otherwise the checker's own explanation.
    bool logged = false;
};
using Findings = std::vector<Finding>;

// Collects findings of one section (or of the file). While it lives, every line the launcher
// logs becomes a finding of its section and current key (marked logged): Error lines errors,
// Warning lines warnings, the others notes. Scopes nest; the inner one collects.
class CheckScope {
public:
    CheckScope(Findings& findings, std::wstring section, std::wstring key = {});
    ~CheckScope();
    CheckScope(const CheckScope&) = delete;
    CheckScope& operator=(const CheckScope&) = delete;

    [[nodiscard]] const std::wstring& section() const noexcept { return section_; }
    // Findings from now on belong to `key`.
    void OnKey(std::wstring key) { key_ = std::move(key); }

    void Add(Severity severity, std::wstring message);
    void Note(std::wstring message) { Add(Severity::Note, std::move(message)); }
    void Warn(std::wstring message) { Add(Severity::Warning, std::move(message)); }
    void Fail(std::wstring message) { Add(Severity::Error, std::move(message)); }

private:
    Findings& findings_;
    std::wstring section_;
    std::wstring key_;
    Logger::Sink previous_;
};

// A path an earlier task of the list makes (a copy's or move's target, a link), so that a
// later task's source there is not missing yet but made before that task runs: the path
// itself, and below it what is below `source` now (a copied or linked folder's files).
struct MadePath {
    std::wstring path;
    std::wstring source;  // empty: the path alone
    std::wstring section;
};
using MadePaths = std::vector<MadePath>;

// The scope of one task section of the game being checked, with the section's reader for
// types whose keys are read at run time (the dialog's). Its plan steps explain each step and
// take a path an earlier task makes as there.
class TaskCheck : public CheckScope, public PlanSteps {
public:
    // `made` collects the paths the tasks of the list make, in list order.
    TaskCheck(const SectionReader& keys, const GameFolder& game, Findings& findings, MadePaths& made)
        : CheckScope(findings, keys.section()), keys_(keys), game_(game), made_(made)
    {
    }

    [[nodiscard]] const SectionReader& keys() const noexcept { return keys_; }
    [[nodiscard]] const GameFolder& game() const noexcept { return game_; }

    // Set by a task that stops the run after itself (a message whose continue is 0).
    bool stopsRun = false;

    // `value` of `key` resolved as Run resolves it (ResolvePath), noted as "-> path"; false
    // (the launcher's line) when it does not resolve.
    [[nodiscard]] bool Path(const wchar_t* key, const std::wstring& value, std::wstring& path) override;
    // Something is at `path` now, or an earlier task of the list makes it (noted); false (the
    // launcher's line) otherwise.
    [[nodiscard]] bool Exists(const wchar_t* key, const std::wstring& path) override;
    // Path and Exists with one note: "-> path", and when an earlier task makes it, which.
    [[nodiscard]] bool ExistingPath(const wchar_t* key, const std::wstring& value, std::wstring& path) override;
    // The earlier task of the list that makes `path`, when one does; null otherwise.
    [[nodiscard]] const MadePath* MadeEarlier(const std::wstring& path) const;

    [[nodiscard]] bool Explains() const noexcept override { return true; }
    void OnKey(std::wstring key) override { CheckScope::OnKey(std::move(key)); }
    void Note(std::wstring message) override { CheckScope::Note(std::move(message)); }
    void Warn(std::wstring message) override { CheckScope::Warn(std::move(message)); }
    // Records what this task makes when it runs.
    void Makes(const std::wstring& path, const std::wstring& source) override;

private:
    const SectionReader& keys_;
    const GameFolder& game_;
    MadePaths& made_;
};

}  // namespace kickoff
