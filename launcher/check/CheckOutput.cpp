#include "check/CheckOutput.h"

#include "base/TextEncoding.h"
#include "base/TextHelpers.h"

#include <json/json.h>

namespace kickoff {

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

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
    const wchar_t* verdict = verdicts[result.ExitCode()];
    return FormatText(L"%d task%s, %d error%s, %d warning%s: %s", result.taskCount, result.taskCount == 1 ? L"" : L"s",
                      result.errors, result.errors == 1 ? L"" : L"s", result.warnings,
                      result.warnings == 1 ? L"" : L"s", verdict);
}

std::wstring FormatCheckText(const CheckResult& result)
{
    std::wstring text = L"KickoffCheck: " + result.iniPath + L"\r\n";
    bool first = true;
    std::wstring section;
    for (const Finding& finding : result.findings) {
        if (first || finding.section != section) {
            section = finding.section;
            first = false;
            text += section.empty() ? std::wstring(L"\r\n(file)\r\n") : L"\r\n[" + section + L"]\r\n";
        }
        text += L"  ";
        if (finding.severity != Severity::Note) {
            text += Utf8ToWide(SeverityName(finding.severity)) + L": ";
        }
        if (!finding.key.empty()) {
            const bool value = StartsWith(finding.message, L"= ") || StartsWith(finding.message, L"-> ");
            text += finding.key + (value ? L" " : L": ");
        }
        text += finding.message + L"\r\n";
    }
    text += L"\r\n" + SummaryLine(result) + L"\r\n";
    return text;
}

std::string FormatCheckJson(const CheckResult& result)
{
    Json::Value root(Json::objectValue);
    root["config"] = WideToUtf8(result.iniPath);
    root["tasks"] = result.taskCount;
    root["errors"] = result.errors;
    root["warnings"] = result.warnings;
    root["exitCode"] = result.ExitCode();
    Json::Value& findings = root["findings"] = Json::Value(Json::arrayValue);
    for (const Finding& finding : result.findings) {
        Json::Value item(Json::objectValue);
        item["section"] = WideToUtf8(finding.section);
        item["key"] = WideToUtf8(finding.key);
        item["severity"] = SeverityName(finding.severity);
        item["message"] = WideToUtf8(finding.message);
        item["logged"] = finding.logged;
        findings.append(std::move(item));
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, root) + "\n";
}

}  // namespace kickoff
