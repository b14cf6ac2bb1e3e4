#pragma once
// KickoffCheck --diff: what each INI, JSON and XML edit task of a game would make of its
// document, computed with the launcher's own edit code and written nowhere.

#include "check/ConfigCheck.h"

#include <string>
#include <vector>

namespace kickoff {

struct DocumentChange {
    std::wstring section;
    std::wstring path;      // the document; empty when it does not resolve
    bool written = false;   // the run would write it (false: its findings say why not)
    std::string diff;       // unified diff of the document now and after the task; empty: no change
    Findings findings;      // what the task's steps report
};

// The document edits of the game's tasks in the order the launcher runs them, up to a message
// that stops the run. Each is shown against the document as it is now: two tasks that edit
// one document are shown apart.
[[nodiscard]] std::vector<DocumentChange> DiffDocuments(const GameFolder& game, const std::wstring& iniPath);

// A document's bytes as the diff shows them: UTF-16 text (with its byte-order mark) as UTF-8,
// anything else as it is.
[[nodiscard]] std::string DiffableText(const std::string& bytes);

}  // namespace kickoff
