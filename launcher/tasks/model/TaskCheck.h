#pragma once
// What the configuration checker finds in gconfig.ini without running anything. A task type's
// Check goes through the steps its Run takes before it acts (resolving paths, loading and
// editing a document in memory, parsing its entries) and stops there; what those steps log
// becomes findings of the section and key being checked.

#include "base/Logger.h"
#include "paths/GameFolder.h"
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
};
using Findings = std::vector<Finding>;

// Collects findings of one section (or of the file). While it lives, every line the launcher
// logs becomes a finding of its section and current key: Error lines errors, Warning lines
// warnings, the others notes. Scopes nest; the inner one collects.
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
// later task's source below it is not missing yet but made before that task runs.
struct MadePath {
    std::wstring path;
    std::wstring section;
};
using MadePaths = std::vector<MadePath>;

// The scope of one task section of the game being checked, with the section's reader for
// types whose keys are read at run time (the dialog's).
class TaskCheck : public CheckScope {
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
    // (an error) when it does not resolve, or, for ExistingPath, when nothing is there.
    bool Path(const wchar_t* key, const std::wstring& value, std::wstring& path);
    bool ExistingPath(const wchar_t* key, const std::wstring& value, std::wstring& path);

    // Records that this task makes `path` (and what is below it) when it runs.
    void Makes(const std::wstring& path);

private:
    const SectionReader& keys_;
    const GameFolder& game_;
    MadePaths& made_;
};

}  // namespace kickoff
