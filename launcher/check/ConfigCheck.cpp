/*
 * Explains a game's configuration as a list of findings, using the launcher's own reading, section
 * selection and task factory. CheckGameConfig drives the work: it tests that the file can be
 * opened, reads the configuration, explains [main] and the usage report, then makes the selected
 * tasks in list order, and ends with the runtime items. Each section's reader records the keys it
 * asks for, and CollectKeys sets that record beside the section's lines, so ShowKeys can show each
 * value as read and ReportUnknownKeys can name lines nobody reads. Findings are appended in the
 * order a person reads them, so the order of the calls is the order of the output. Tally runs
 * last, because the exit code rests on its counts.
 */
#include "check/ConfigCheck.h"

#include "base/FileSystem.h"
#include "base/Handles.h"
#include "base/TextHelpers.h"
#include "tasks/model/SectionReader.h"
#include "app/TaskConfig.h"
#include "app/TaskFactory.h"
#include "app/TaskRunner.h"
#include "app/prerequisites/Prerequisites.h"
#include "app/report/UsageReport.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <map>
#include <set>

namespace kickoff {

namespace {

bool SameKey(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// The key as SameKey compares it (each character as towlower gives it, as _wcsicmp does), for
// looking keys up among the hundreds a section's reader may ask for (skv1 to skv199, sixty
// buttons' keys) without comparing each with each.
std::wstring FoldedKey(const std::wstring& key)
{
    std::wstring folded(key);
    for (wchar_t& c : folded) {
        // The folding must agree with the comparison in SameKey: if the two differed, a key that
        // was read could be reported as unknown.
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return folded;
}

// Optimal string alignment distance, letter case ignored.
std::size_t EditDistance(const std::wstring& a, const std::wstring& b)
{
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // d[i][j] is the distance between the first i characters of a and the first j of b. The extra
    // row and column stand for an empty prefix, which is reached only by deleting or inserting
    // every character.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = 0; i <= n; ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= m; ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const bool same = std::towlower(a[i - 1]) == std::towlower(b[j - 1]);
            // The cheapest of three ways here: drop a character of a, add one of b, or replace one
            // by the other, which costs nothing when they are the same letter.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            // Two adjacent letters in swapped order count as one edit instead of two: "idlsit" is
            // 1 away from "idlist". The tests on i and j come first because the cell two back and
            // the characters before these exist only from 2 on.
            if (i > 1 && j > 1 && std::towlower(a[i - 1]) == std::towlower(b[j - 2]) &&
                std::towlower(a[i - 2]) == std::towlower(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

// The text of an integer key against what the profile functions read from it: text that is
// not a whole number is read as something (a warning), a number outside 32 bits wraps into
// another one (an error).
void CheckIntegerText(CheckScope& scope, std::wstring text, std::int32_t read)
{
    TrimSpace(text);
    if (text.empty()) {
        scope.Warn(FormatText(L"Empty: read as %d", read));
        return;
    }
    // Only one leading sign is skipped. A sign alone leaves no digits, so pos equals the size and
    // the text is reported as no whole number.
    std::size_t pos = text[0] == L'-' || text[0] == L'+' ? 1 : 0;
    const bool negative = text[0] == L'-';
    if (pos == text.size() || !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end(),
                                           [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        scope.Warn(FormatText(L"\"%s\" is not a whole number: read as %d", text.c_str(), read));
        return;
    }
    // Past 2^31 the text is out of range whatever follows: the read value cannot match it.
    std::int64_t value = 0;
    // Stopping early keeps the sum inside 64 bits however long the text is: the largest value that
    // still takes a digit is 2147483648, which gives at most 21474836489. For "4294967297" the
    // loop ends with the full number, which no 32-bit read can equal.
    for (; pos < text.size() && value <= static_cast<std::int64_t>(INT32_MAX) + 1; ++pos) {
        value = value * 10 + (text[pos] - L'0');
    }
    // The comparison is made in 64 bits, so "-2147483648" still matches the smallest 32-bit
    // number, while the same digits without the minus do not.
    if ((negative ? -value : value) != read) {
        scope.Fail(FormatText(L"%s does not fit 32 bits: read as %d", text.c_str(), read));
    }
}

std::wstring JoinKeys(const std::vector<std::wstring>& keys)
{
    // Keeps a warning readable when a reader knows a long series of keys: of ten keys, the first
    // eight are listed, followed by ", ...".
    constexpr std::size_t kListed = 8;
    std::wstring text;
    for (std::size_t i = 0; i < keys.size() && i < kListed; ++i) {
        text += (i == 0 ? L"" : L", ") + keys[i];
    }
    if (keys.size() > kListed) {
        text += L", ...";
    }
    return text;
}

// A section's lines, read once, and the keys its reader asked for: the first read of each key
// (letter case ignored), in reading order.
struct SectionKeys {
    KeyValuePairs pairs;
    KeyReads reads;
    bool wholeSection = false;  // the reader took every line (json, xml)
};

// Pairs what the file gives with what the reader asked for. The lines are read again here and not
// taken from the reader, since a reader only knows the keys it asks for and not the others in the
// section.
SectionKeys CollectKeys(CheckScope& scope, const std::wstring& iniPath, const KeyReads& reads)
{
    SectionKeys keys;
    {
        // Too long a section is the reader's matter (json and xml say so when they read it);
        // here it only limits the search for unknown keys.
        Findings cut;
        // Findings made while the lines are read go to a list of their own, so they are not shown
        // a second time. That the list is not empty is the only thing used: it means the section
        // was cut.
        CheckScope quiet(cut, scope.section());
        keys.pairs = ReadSectionPairs(iniPath, scope.section());
        if (!cut.empty()) {
            // The note is about the section as a whole, so no key stands beside it.
            scope.OnKey(std::wstring());
            scope.Note(FormatText(L"Lines past %u characters are not checked for unknown keys",
                                  static_cast<unsigned>(kSectionChars)));
        }
    }
    std::set<std::wstring> seen;
    for (const KeyRead& read : reads) {
        if (read.kind == KeyRead::WholeSection) {
            // Such a read names no single key to keep; the flag alone later turns off the search
            // for unknown keys.
            keys.wholeSection = true;
        } else if (seen.insert(FoldedKey(read.key)).second) {
            // Only the first read of a key is kept, and with it that read's kind and fallback; a
            // later read with another fallback does not change what is shown.
            keys.reads.push_back(read);
        }
    }
    return keys;
}

// Each key as read (or its default), integer texts that read as something else, and keys given
// twice.
void ShowKeys(CheckScope& scope, const std::wstring& iniPath, const SectionKeys& keys)
{
    // Long numbered series (skv1 to skv199) are shown only where the file sets them.
    constexpr std::size_t kShowAbsentUpTo = 10;
    // This reader gets no list to record into, so the reads made for display are not taken for
    // reads by the task.
    const SectionReader plain(iniPath, scope.section());
    std::map<std::wstring, int> lines;  // how often the section gives each key
    for (const auto& pair : keys.pairs) {
        // Counted under the folded key, so "Url" and "url" are two lines of one key.
        ++lines[FoldedKey(pair.first)];
    }
    for (const KeyRead& read : keys.reads) {
        const auto counted = lines.find(FoldedKey(read.key));
        const int given = counted == lines.end() ? 0 : counted->second;
        scope.OnKey(read.key);
        if (given == 0) {
            if (read.kind == KeyRead::Integer) {
                // An absent integer is shown however many keys there are, since its default may be
                // a number the user does not expect. An absent text is shown only when the reader
                // asked for at most ten keys.
                scope.Note(FormatText(L"= %d (default)", read.fallback));
            } else if (keys.reads.size() <= kShowAbsentUpTo) {
                scope.Note(L"= (empty, default)");
            }
            continue;
        }
        const std::wstring text = plain.Raw(read.key.c_str());
        scope.Note(L"= " + text);
        if (read.kind == KeyRead::Integer) {
            // Read with the fallback the section's own reader used, so that the number in a
            // warning is the one the task works with.
            CheckIntegerText(scope, text, plain.Int(read.key.c_str(), read.fallback));
        }
        if (given > 1) {
            scope.Warn(FormatText(L"Given %d times: the first value is used", given));
        }
    }
}

// Keys of the section that its reader never asked for, each reported once with the known key
// it most likely means. A reader of the whole section reads every line.
void ReportUnknownKeys(CheckScope& scope, const SectionKeys& keys, const std::wstring& reader)
{
    if (keys.wholeSection) {
        return;
    }
    std::vector<std::wstring> known;
    std::set<std::wstring> knownFolded;
    for (const KeyRead& read : keys.reads) {
        // Two forms of each key are kept: the spelling the reader uses, for the messages, and the
        // folded one, for the lookup.
        known.push_back(read.key);
        knownFolded.insert(FoldedKey(read.key));
    }
    std::set<std::wstring> reported;
    for (const auto& [key, value] : keys.pairs) {
        const std::wstring folded = FoldedKey(key);
        // The order of the two tests matters: a known key never enters the reported set, and an
        // unknown one enters it on its first line, so its repeats are passed over.
        if (knownFolded.count(folded) != 0 || !reported.insert(folded).second) {
            continue;
        }
        scope.OnKey(key);
        if (key.empty()) {
            scope.Warn(L"A line without a key name: nothing reads it");
            continue;
        }
        // A likely typo gets a suggestion; without one, the message lists the keys that are read,
        // or says that there are none.
        const std::wstring nearest = NearestKey(key, known);
        if (!nearest.empty()) {
            scope.Warn(FormatText(L"No %s reads this key: did you mean %s?", reader.c_str(), nearest.c_str()));
        } else if (known.empty()) {
            scope.Warn(FormatText(L"No %s reads this key (it reads no key)", reader.c_str()));
        } else {
            scope.Warn(FormatText(L"No %s reads this key (it reads %s)", reader.c_str(), JoinKeys(known).c_str()));
        }
    }
}

// ShowKeys and ReportUnknownKeys of one section.
void ExplainKeys(CheckScope& scope, const std::wstring& iniPath, const KeyReads& reads, const std::wstring& reader)
{
    const SectionKeys keys = CollectKeys(scope, iniPath, reads);
    ShowKeys(scope, iniPath, keys);
    ReportUnknownKeys(scope, keys, reader);
}

// Explains where an id list is understood differently from how it is written: text past the length
// limit, pieces that are left out, and pieces of which only the beginning counts.
void ExplainIdList(CheckScope& scope, const wchar_t* key, const std::wstring& text)
{
    scope.OnKey(key);
    // A list that fills the whole length cannot be told from one that was cut there, so exactly
    // kIdListChars - 1 characters already bring the warning.
    if (text.size() >= kIdListChars - 1) {
        scope.Warn(FormatText(L"Read as its first %u characters: anything after them is not seen",
                              static_cast<unsigned>(kIdListChars - 1)));
    }
    std::vector<std::wstring> dropped;
    (void)ParseIdList(text, &dropped);
    for (const std::wstring& piece : dropped) {
        // An empty piece, as a doubled or trailing comma leaves, is not worth a warning.
        if (!piece.empty()) {
            scope.Warn(FormatText(L"\"%s\" is no id: left out", piece.c_str()));
        }
    }
    // The search for a minus begins at the second character, so a plain negative number such as
    // "-3" passes without a warning.
    for (std::wstring piece : SplitText(text, L',')) {
        TrimSpace(piece);
        // A minus after the first character, or alone, is where the conversion stops.
        if (IsIdPiece(piece) && (piece == L"-" || piece.find(L'-', 1) != std::wstring::npos)) {
            scope.Warn(FormatText(L"\"%s\" is read as the id %d", piece.c_str(), TextToInt(piece)));
        }
    }
}

void ExplainMain(Findings& findings, const TaskConfig& config)
{
    CheckScope scope(findings, L"main");
    // The keys reading the configuration asked for, and the one the log reads when it opens.
    KeyReads reads = config.mainReads;
    // Put in front so that it is shown first. As CollectKeys keeps the first read of a key, this
    // entry also decides the kind and the default of write_log.
    reads.insert(reads.begin(), KeyRead{L"write_log", KeyRead::Integer, 0});
    const SectionKeys keys = CollectKeys(scope, config.iniPath, reads);
    // With no lines there is nothing to compare, so the id lists and gid are not looked at either.
    if (keys.pairs.empty()) {
        scope.Note(L"No [main] section (or an empty one): every task section runs, in id order; no log, no report");
        return;
    }
    ShowKeys(scope, config.iniPath, keys);
    ReportUnknownKeys(scope, keys, L"[main] reader");

    ExplainIdList(scope, L"idlist", config.idListText);
    ExplainIdList(scope, L"addbrightadpos", config.brightadPosText);
    ExplainIdList(scope, L"transmit", config.transmitListText);
    scope.OnKey(L"gid");
    // Zero is let through here; ExplainReport warns about it, but only when a usage report is
    // wanted.
    if (config.gid < 0) {
        scope.Fail(FormatText(L"gid %d is negative: no game has it", config.gid));
    }
}

// Goes through the conditions for sending a report in turn and stops at the first one that fails,
// so at most one reason is given for a report that is not sent.
void ExplainReport(Findings& findings, const TaskConfig& config)
{
    CheckScope scope(findings, L"main", L"ClickReport");
    if (config.clickReport == 0) {
        scope.Note(L"No usage report (ClickReport is 0)");
        return;
    }
    if (config.gid <= 0) {
        scope.Warn(L"ClickReport is set but gid is not positive: no usage report is sent");
        return;
    }
    ReportSettings settings;
    if (!ReadReportSettings(settings)) {
        scope.Warn(L"Report settings missing on this seat: no usage report is sent");
        return;
    }
    // Port 0 means that no port is set, so the host is shown alone. The host is narrow text in a
    // wide format, hence %hs.
    scope.Note(settings.port == 0 ? FormatText(L"The usage report goes to %hs", settings.host.c_str())
                                  : FormatText(L"The usage report goes to %hs:%u", settings.host.c_str(),
                                               static_cast<unsigned>(settings.port)));
    std::wstring nbid;
    // Only whether the value can be read matters here; the value itself is not shown.
    if (!ReadNbid(nbid)) {
        scope.Note(L"The café client has no nbid value: the report sends the default nid 269");
    }
}

const wchar_t* CheckTypeText(std::int32_t type)
{
    switch (type) {
    case kCheckFileVersion: return L"the file version of checkPath equals checkVerion";
    case kCheckUninstallKey: return L"an alternative of checkPath names an uninstall entry";
    case kCheckFileExists: return L"an alternative of checkPath exists";
    case kCheckDisplayName32: return L"instName occurs in a DisplayName of the 32-bit uninstall entries";
    case kCheckDisplayName64: return L"instName occurs in a DisplayName of the 64-bit uninstall entries";
    default: return L"no check";
    }
}

void ExplainRuntimeItems(Findings& findings, const TaskConfig& config, const GameFolder& game)
{
    std::vector<RuntimeItem> items;
    std::vector<std::wstring> read;  // items left out for a value too long were read too
    {
        // The scope is open just around the reading, so that what the reading logs becomes
        // findings tied to no section.
        CheckScope scope(findings, std::wstring());
        items = ReadRuntimeItems(config.iniPath, &read);
    }
    for (RuntimeItem& item : items) {
        CheckScope scope(findings, item.section, L"checkType");
        KeyReads reads;
        for (const wchar_t* key : kRuntimeItemKeys) {
            // checkType is the one key marked as an integer; it alone gets a default note when
            // absent and the whole-number check on its text.
            reads.push_back(KeyRead{key, SameKey(key, L"checkType") ? KeyRead::Integer : KeyRead::Text, 0});
        }
        ExplainKeys(scope, config.iniPath, reads, L"runtime item");
        scope.OnKey(L"checkType");
        scope.Note(CheckTypeText(item.checkType));
        // The launcher's check takes a list, so each item is copied into a list of one. The
        // answers are in one[0]; item itself keeps the state in which it was read.
        std::vector<RuntimeItem> one{item};
        CheckRuntimeItems(one);
        if (one[0].present) {
            scope.Note(L"The package is on this seat now: nothing is installed");
            continue;
        }
        if (one[0].skipped) {
            continue;
        }
        scope.OnKey(L"instFile");
        std::wstring installer;
        // When no installer is found, no note is added here, as there is no command to show.
        if (FindInstaller(item, game.Root(), installer)) {
            scope.Note(L"Missing on this seat now: the prerequisite thread runs " + installer +
                       (item.instParam.empty() ? L"" : L" " + item.instParam));
        }
    }
    for (const std::wstring& section : config.runtimeSections) {
        const auto named = [&section](const std::wstring& name) { return SameKey(name, section); };
        // Compared with the names that were read, not with the items kept. With runtime_1 and
        // runtime_3 but no runtime_2, reading ends at the gap and runtime_3 gets the warning.
        if (std::none_of(read.begin(), read.end(), named)) {
            CheckScope scope(findings, section);
            scope.Warn(FormatText(L"Never read: the runtime items are runtime_1, runtime_2, ... up to the first one "
                                  L"without checkType 1 to 5 (at most runtime_%d)",
                                  kMaxRuntimeItems));
        }
    }
}

// The error and warning counts of the findings.
void Tally(CheckResult& result)
{
    for (const Finding& finding : result.findings) {
        // The counts are added to, not set anew, so this may run only once per result and after
        // its last finding. Notes change neither count and leave the exit code at 0.
        result.errors += finding.severity == Severity::Error ? 1 : 0;
        result.warnings += finding.severity == Severity::Warning ? 1 : 0;
    }
}

std::wstring TaskHeader(const Task& task, std::size_t index, std::size_t count, bool waitsHere)
{
    std::wstring text = FormatText(L"Task %u of %u: %s (type %d), id %d; ", static_cast<unsigned>(index + 1),
                                   static_cast<unsigned>(count), TaskKeyword(task.type).c_str(), task.type, task.id);
    // The thread is decided by the runner's own rule and not worked out from the task's keys here,
    // so that the text follows the launcher.
    if (RunsOnOwnThread(task)) {
        text += L"runs on a thread of its own (wait is 0), joined after the last task";
    } else {
        text += L"runs in order on the main thread";
    }
    if (waitsHere) {
        text += L"; waits for the prerequisite check to end first";
    }
    return text;
}

}  // namespace

std::wstring NearestKey(const std::wstring& key, const std::vector<std::wstring>& known)
{
    std::wstring best;
    // One more than the two edits allowed, since a candidate must be strictly closer than the best
    // so far. For the same reason the earlier of two equally close keys wins.
    std::size_t bestDistance = 3;
    for (const std::wstring& candidate : known) {
        const std::size_t distance = EditDistance(key, candidate);
        // The distance must also stay below the key's length; otherwise a two-letter key such as
        // "ab" would match any other two-letter key by replacing both letters.
        if (distance < bestDistance && distance < key.size()) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

bool LocateGameConfig(const std::wstring& argument, GameFolder& game, std::wstring& iniPath)
{
    std::vector<wchar_t> full(32768, L'\0');
    const DWORD length = GetFullPathNameW(argument.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // The function returns 0 when it fails, and the size it needs when the buffer is too small, so
    // both ends have to be tested before the length is used.
    if (length == 0 || length >= full.size()) {
        return false;
    }
    std::wstring path(full.data(), length);
    // GetFullPathNameW has turned every "/" into "\\".
    while (path.size() > 3 && path.back() == L'\\') {
        // The loop stops at three characters to keep a drive's root whole: "D:\" without its
        // backslash would mean the current folder of that drive.
        path.pop_back();
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        game = GameFolder(path);
        // The file need not exist for the argument to be accepted; CheckGameConfig reports a
        // missing one as an error.
        iniPath = game.ConfigPath();
        return true;
    }
    iniPath = path;
    std::wstring folder = path.substr(0, path.rfind(L'\\'));  // gamepatch
    const std::size_t parent = folder.rfind(L'\\');
    // For "D:\Games\Foo\gamepatch\gconfig.ini" the folder is "D:\Games\Foo\gamepatch" and the game
    // "D:\Games\Foo". A file in a drive's root has no parent above its folder, so "D:" itself is
    // taken.
    game = GameFolder(parent == std::wstring::npos ? folder : folder.substr(0, parent));
    return true;
}

CheckResult CheckGameConfig(const GameFolder& game, const std::wstring& iniPath)
{
    CheckResult result;
    result.iniPath = iniPath;
    Findings& findings = result.findings;

    // A missing file counts as an error but does not set unreadable, so a disk's summary counts
    // the game among those with errors.
    if (!PathExists(iniPath)) {
        CheckScope scope(findings, std::wstring());
        scope.Fail(L"No configuration file here: the launcher runs no task");
        Tally(result);
        return result;
    }
    {
        // The profile functions read a file they cannot open as an empty one: the launcher
        // would then run nothing, and say nothing about it.
        const bool folder = FolderExists(iniPath);
        // A folder of this name is not opened at all; the invalid handle leads to the same report
        // as a failed open. Sharing for reading and writing lets the check open a file that
        // another program has open for writing.
        const UniqueFile file(folder ? INVALID_HANDLE_VALUE
                                     : CreateFileW(iniPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        // The error code has to be taken directly after the open, before another call can replace
        // it.
        const DWORD error = folder ? static_cast<DWORD>(ERROR_DIRECTORY) : GetLastError();
        if (!file) {
            CheckScope scope(findings, std::wstring());
            scope.Fail(FormatText(L"The configuration file cannot be read, Error=%u: the launcher runs no task",
                                  static_cast<unsigned>(error)));
            result.unreadable = true;
            Tally(result);
            return result;
        }
    }

    TaskConfig config;
    config.iniPath = iniPath;
    Findings told;  // what reading logs: a section's line goes with the section below
    {
        CheckScope reading(told, std::wstring());
        ReadTaskConfig(config);
    }
    // Must match the logged line letter for letter. Otherwise the line would stay among the
    // general findings and be missing from the section it is about.
    const auto unknownTypeLine = [](const std::wstring& name) { return L"Unknown Task Type: " + name; };
    for (const Finding& finding : told) {
        const bool aboutSection = std::any_of(config.unknownSections.begin(), config.unknownSections.end(),
                                              [&](const std::wstring& name) { return finding.message == unknownTypeLine(name); });
        if (!aboutSection) {
            findings.push_back(finding);
        }
    }
    ExplainMain(findings, config);

    // These point to the elements of config.sections, so config must stay as it is until the task
    // loop has ended.
    std::vector<const TaskSection*> selected;
    {
        CheckScope scope(findings, L"main", L"idlist");
        selected = SelectSections(config);
    }
    ExplainReport(findings, config);
    // An empty list selects nothing by id, so no section can be called left out of it.
    if (!config.idList.empty()) {
        for (const TaskSection& section : config.sections) {
            // Sections are compared by address, which works because the selection points into this
            // same list.
            if (std::find(selected.begin(), selected.end(), &section) == selected.end()) {
                CheckScope scope(findings, section.sectionName);
                scope.Warn(L"Not in [main] idlist: this section never runs");
            }
        }
    }
    const std::vector<std::wstring> keywords = TaskKeywords();
    for (const std::wstring& name : config.unknownSections) {
        // Each finding is a copy, so it can be given its section and moved away while told stays
        // whole for the next name.
        for (Finding finding : told) {
            if (finding.message == unknownTypeLine(name)) {
                finding.section = name;
                findings.push_back(std::move(finding));
                break;
            }
        }
        CheckScope scope(findings, name);
        const std::wstring typePart = TaskTypePart(name);
        const std::wstring nearest = NearestKey(typePart, keywords);
        scope.Note(FormatText(L"No task keyword begins with \"%s\"%s%s%s: the section is no task", typePart.c_str(),
                              nearest.empty() ? L"" : L"; did you mean ", nearest.c_str(), nearest.empty() ? L"" : L"?"));
    }

    // Without the launcher's own arguments: those come with a player's start.
    const TaskInputs inputs = TaskInputsOf(config, game, LaunchContext{});
    // Once one task has waited, the prerequisite check is over for the rest of the run, so only
    // the first such task gets the remark.
    bool prerequisiteWaitSeen = false;
    std::set<std::wstring> checked;
    // One object serves the whole list, so what one task's check records in it is still there for
    // the tasks after it.
    MadePaths made;
    std::wstring stoppedBy;  // the message after which no task runs
    for (std::size_t index = 0; index < selected.size(); ++index) {
        const TaskSection& section = *selected[index];
        // Goes by section name: an id listed twice gives the same section again, and its keys and
        // steps are explained only the first time.
        const bool again = !checked.insert(section.sectionName).second;
        // Every task is made when the list is loaded; those after a stop never take a step.
        const bool runs = stoppedBy.empty();
        // The type's own steps first, into a list of their own: they are shown after the keys.
        KeyReads reads;
        // Records each key asked for into reads while the task is made and checked, so reads must
        // be complete before CollectKeys uses it.
        const SectionReader keys(iniPath, section.sectionName, &reads);
        Findings steps;
        std::shared_ptr<Task> task;
        bool stopsRun = false;
        {
            TaskCheck check(keys, game, steps, made);
            task = MakeTask(section.id, section.type, keys, inputs);
            // A task after a stop, or one listed again, is made but not asked for its steps, which
            // would not happen or are already explained.
            if (task && !again && runs) {
                task->Check(check);
                stopsRun = check.stopsRun;
            }
        }
        if (!task) {
            continue;
        }
        ++result.taskCount;
        CheckScope scope(findings, section.sectionName);
        // A task on its own thread does not hold up the main thread, so it is not counted as the
        // one that waits, and neither is a task after a stop.
        const bool waitsHere =
            runs && !prerequisiteWaitSeen && !RunsOnOwnThread(*task) && WaitsForPrerequisites(task->type);
        prerequisiteWaitSeen = prerequisiteWaitSeen || waitsHere;
        scope.Note(TaskHeader(*task, index, selected.size(), waitsHere));
        if (!runs) {
            // As Check was not called, these can only come from making the task, which happens
            // even for a task that never runs.
            findings.insert(findings.end(), steps.begin(), steps.end());
            scope.Note(L"Never runs: the run stops after " + stoppedBy);
            continue;
        }
        if (again) {
            scope.Note(L"Listed again in [main] idlist: runs once more, as explained above");
            continue;
        }
        const SectionKeys sectionKeys = CollectKeys(scope, iniPath, reads);
        ShowKeys(scope, iniPath, sectionKeys);
        // Placed between the keys and the unknown keys, so the reader first sees the values and
        // then what the task does with them.
        findings.insert(findings.end(), steps.begin(), steps.end());
        ReportUnknownKeys(scope, sectionKeys, TaskKeyword(task->type) + L" task");
        // A stop at the last task keeps nothing from running and needs no warning.
        if (stopsRun && index + 1 < selected.size()) {
            stoppedBy = section.sectionName;
            scope.OnKey(L"continue");
            // With five tasks and a stop at index 1, the second one, three never run.
            const std::size_t later = selected.size() - index - 1;
            scope.Warn(later == 1 ? std::wstring(L"The run stops after this message: the task after it never runs")
                                  : FormatText(L"The run stops after this message: the %u tasks after it never run",
                                               static_cast<unsigned>(later)));
        }
    }
    if (!prerequisiteWaitSeen) {
        CheckScope scope(findings, std::wstring());
        scope.Note(L"No task waits for the prerequisite check: the launcher waits for it after the last task");
    }

    ExplainRuntimeItems(findings, config, game);
    // Has to follow the runtime items, whose warnings and errors count as well.
    Tally(result);
    return result;
}

}  // namespace kickoff
