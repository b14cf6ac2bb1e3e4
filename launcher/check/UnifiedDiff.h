#pragma once
// A unified diff of two texts, line by line, as `diff -u` writes it: what a document edit
// changes, for a person to read.

#include <cstddef>
#include <string>

namespace kickoff {

// Lines that differ beyond this many edits are shown as one hunk that replaces the whole
// region between the common beginning and end: finding the shortest script is quadratic in
// the number of edits.
constexpr std::size_t kMaxDiffEdits = 4000;
// Unchanged lines shown around each change.
constexpr std::size_t kDiffContext = 3;

// The diff of `before` into `after` with the headers "--- <beforeName>" and "+++ <afterName>"
// and hunks "@@ -a,b +c,d @@"; empty when the texts are equal. Lines end at "\n"; a "\r" before
// it is part of the line, so a change of line ends shows. A last line without a line end is
// marked "\ No newline at end of file".
[[nodiscard]] std::string UnifiedDiff(const std::string& before, const std::string& after,
                                      const std::string& beforeName, const std::string& afterName);

}  // namespace kickoff
