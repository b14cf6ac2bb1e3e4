#pragma once
// KickoffCheck's two forms of output: text for a person, JSON for a program.

#include "check/ConfigCheck.h"
#include "check/DiskCheck.h"

#include <json/json.h>

#include <string>

namespace kickoff {

// --diff as JSON: {"config", "documents": [{"section", "path", "written", "diff",
// "findings"}]}, the diff's bytes as UTF-8 text.
struct DocumentChange;
[[nodiscard]] std::string FormatDiffJson(const std::vector<DocumentChange>& changes, const std::wstring& iniPath);

// The findings grouped by section, each on its own line, then the summary line.
[[nodiscard]] std::wstring FormatCheckText(const CheckResult& result);

// One JSON object: the file, the counts, the exit code and "findings", an array with one
// object per finding {"section", "key", "severity" ("note", "warning", "error"), "message",
// "logged"}. UTF-8.
[[nodiscard]] std::string FormatCheckJson(const CheckResult& result);
// The same object as a value.
[[nodiscard]] Json::Value CheckJsonValue(const CheckResult& result);
// A value as the output writes it: two-blank indentation, UTF-8 text as it is.
[[nodiscard]] std::string WriteJson(const Json::Value& value);

// A disk's check, game by game: "<game folder>: <summary line>".
[[nodiscard]] std::wstring DiskGameLine(const GameFolder& game, const CheckResult& result);
// The warnings and errors of one game of a disk, under a heading with its folder; empty for a
// clean game.
[[nodiscard]] std::wstring DiskGameFindings(const GameFolder& game, const CheckResult& result);
// "<n> games: <c> clean, <w> with warnings, <e> with errors, <u> unreadable".
[[nodiscard]] std::wstring DiskSummaryLine(const DiskSummary& summary);
// The disk's summary as JSON: the counts by kind.
[[nodiscard]] Json::Value DiskSummaryJson(const DiskSummary& summary);

// "note", "warning" or "error".
[[nodiscard]] const char* SeverityName(Severity severity);

// The summary line: "<n> tasks, <e> errors, <w> warnings: clean|warnings|errors".
[[nodiscard]] std::wstring SummaryLine(const CheckResult& result);

}  // namespace kickoff
