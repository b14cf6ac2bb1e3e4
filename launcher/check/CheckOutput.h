#pragma once
// KickoffCheck's two forms of output: text for a person, JSON for a program.

#include "check/ConfigCheck.h"

#include <string>

namespace kickoff {

// The findings grouped by section, each on its own line, then the summary line.
[[nodiscard]] std::wstring FormatCheckText(const CheckResult& result);

// One JSON object: the file, the counts, the exit code and "findings", an array with one
// object per finding {"section", "key", "severity" ("note", "warning", "error"), "message"}.
// UTF-8.
[[nodiscard]] std::string FormatCheckJson(const CheckResult& result);

// "note", "warning" or "error".
[[nodiscard]] const char* SeverityName(Severity severity);

// The summary line: "<n> tasks, <e> errors, <w> warnings: clean|warnings|errors".
[[nodiscard]] std::wstring SummaryLine(const CheckResult& result);

}  // namespace kickoff
