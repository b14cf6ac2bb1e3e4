/*
 * Turns check results, document changes and disk totals into console text and JSON; it only builds
 * strings and leaves the writing to the caller. Text reports pass through FindingText, which
 * escapes control characters so that each finding keeps to one line. JSON reports carry the
 * unescaped strings as UTF-8 and leave quoting to the JSON writer. CheckJsonValue supplies the
 * shape of a finding for single checks, game disks and diffs alike.
 */
#include "check/CheckOutput.h"

#include "base/TextEncoding.h"
#include "base/TextHelpers.h"
#include "check/DocumentDiff.h"

namespace kickoff {

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

// The names serve both as the JSON "severity" value and as the prefix in text reports, so changing
// one changes both formats.
const char* SeverityName(Severity severity)
{
    switch (severity) {
    case Severity::Warning: return "warning";
    case Severity::Error: return "error";
    default: return "note";
    }
}

std::wstring SummaryLine(const CheckResult& result)
{
    const wchar_t* const verdicts[] = {L"clean", L"warnings", L"errors"};
    // The exit code is the index, so it has to stay within 0 to 2 and keep the order of the table.
    const wchar_t* verdict = verdicts[result.ExitCode()];
    return FormatText(L"%d task%s, %d error%s, %d warning%s: %s", result.taskCount, result.taskCount == 1 ? L"" : L"s",
                      result.errors, result.errors == 1 ? L"" : L"s", result.warnings,
                      result.warnings == 1 ? L"" : L"s", verdict);
}

namespace {

// The findings at `least` severity and above, grouped by section, each on its own line.
std::wstring FindingText(const Findings& findings, Severity least)
{
    // Sections, keys and messages carry the configuration's own text (values, paths, the
    // launcher's lines): control characters are shown escaped, one finding per line.
    std::wstring text;
    // Needed for a first finding without a section: it equals the initial empty `section`, and its
    // "(file)" heading would be left out.
    bool first = true;
    std::wstring section;
    for (const Finding& finding : findings) {
        // Relies on Severity values rising from Note to Error. Skipping comes before the heading,
        // so a section with nothing to show gets none.
        if (finding.severity < least) {
            continue;
        }
        // Only neighbours are grouped: findings in the order A, B, A print the heading of A twice.
        if (first || finding.section != section) {
            section = finding.section;
            first = false;
            text += section.empty() ? std::wstring(L"\r\n(file)\r\n") : L"\r\n[" + EscapeControls(section) + L"]\r\n";
        }
        text += L"  ";
        if (finding.severity != Severity::Note) {
            text += Utf8ToWide(SeverityName(finding.severity)) + L": ";
        }
        if (!finding.key.empty()) {
            // A message that shows a value brings its own sign: key "path" with "= x" gives "path
            // = x", while "not found" gives "path: not found".
            const bool value = StartsWith(finding.message, L"= ") || StartsWith(finding.message, L"-> ");
            text += EscapeControls(finding.key) + (value ? L" " : L": ");
        }
        text += EscapeControls(finding.message) + L"\r\n";
    }
    return text;
}

}  // namespace

std::wstring FormatCheckText(const CheckResult& result)
{
    return L"KickoffCheck: " + EscapeControls(result.iniPath) + L"\r\n" + FindingText(result.findings, Severity::Note) + L"\r\n" +
           SummaryLine(result) + L"\r\n";
}

Json::Value CheckJsonValue(const CheckResult& result)
{
    // An object from the start, so that the value is never null.
    Json::Value root(Json::objectValue);
    root["config"] = WideToUtf8(result.iniPath);
    root["tasks"] = result.taskCount;
    root["errors"] = result.errors;
    root["warnings"] = result.warnings;
    root["exitCode"] = result.ExitCode();
    // The reference points at the array stored inside root, so the findings appended below land in
    // the result without a further assignment.
    Json::Value& findings = root["findings"] = Json::Value(Json::arrayValue);
    for (const Finding& finding : result.findings) {
        Json::Value item(Json::objectValue);
        item["section"] = WideToUtf8(finding.section);
        item["key"] = WideToUtf8(finding.key);
        item["severity"] = SeverityName(finding.severity);
        item["message"] = WideToUtf8(finding.message);
        // Appears in JSON only; the text report does not show this flag.
        item["logged"] = finding.logged;
        findings.append(std::move(item));
    }
    return root;
}

std::string WriteJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

std::string FormatCheckJson(const CheckResult& result)
{
    return WriteJson(CheckJsonValue(result)) + "\n";
}

std::string FormatDiffJson(const std::vector<DocumentChange>& changes, const std::wstring& iniPath)
{
    Json::Value root(Json::objectValue);
    root["config"] = WideToUtf8(iniPath);
    Json::Value& documents = root["documents"] = Json::Value(Json::arrayValue);
    for (const DocumentChange& change : changes) {
        Json::Value item(Json::objectValue);
        item["section"] = WideToUtf8(change.section);
        item["path"] = WideToUtf8(change.path);
        item["written"] = change.written;
        item["diff"] = change.diff;
        // A temporary result holding just the findings lets CheckJsonValue format them; its other
        // members, such as the zero-based counts, are dropped by picking "findings".
        CheckResult findings;
        findings.findings = change.findings;
        item["findings"] = CheckJsonValue(findings)["findings"];
        documents.append(std::move(item));
    }
    return WriteJson(root) + "\n";
}

std::wstring DiskGameLine(const GameFolder& game, const CheckResult& result)
{
    // The summary still follows the "not readable" note, so each game gives one line in either
    // case.
    return EscapeControls(game.Root()) + L": " + (result.unreadable ? L"configuration not readable: " : L"") + SummaryLine(result);
}

std::wstring DiskGameFindings(const GameFolder& game, const CheckResult& result)
{
    // Exit code 0 means no warnings or errors, so a game with notes alone gets no heading. The
    // caller takes the empty text as nothing to keep for the end.
    if (result.ExitCode() == 0) {
        return {};
    }
    return L"\r\n== " + EscapeControls(game.Root()) + L" ==\r\n" + FindingText(result.findings, Severity::Warning);
}

std::wstring DiskSummaryLine(const DiskSummary& summary)
{
    // The arguments are matched to the format by position alone, so both have to change together.
    // With 1 game the plural "s" is dropped: "1 game: 1 clean, ...".
    return FormatText(L"%d game%s: %d clean, %d with warnings, %d with errors, %d unreadable", summary.games,
                      summary.games == 1 ? L"" : L"s", summary.clean, summary.withWarnings, summary.withErrors,
                      summary.unreadable);
}

Json::Value DiskSummaryJson(const DiskSummary& summary)
{
    // The summary's exit code is not included here; CheckDisk writes it beside this object.
    Json::Value value(Json::objectValue);
    value["games"] = summary.games;
    value["clean"] = summary.clean;
    value["withWarnings"] = summary.withWarnings;
    value["withErrors"] = summary.withErrors;
    value["unreadable"] = summary.unreadable;
    return value;
}

}  // namespace kickoff
