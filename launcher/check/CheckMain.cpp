// KickoffCheck.exe: explains a game's gconfig.ini without running anything.
//
//   KickoffCheck.exe [--json] <game folder | gconfig.ini | folder holding games>
//
// Exit code: 0 clean, 1 warnings, 2 errors (also for a wrong command line).

#include "base/FileSystem.h"
#include "base/Handles.h"
#include "base/TextEncoding.h"
#include "check/CheckOutput.h"
#include "check/ConfigCheck.h"
#include "check/DiskCheck.h"
#include "check/DocumentDiff.h"
#include "tasks/dialog/SkinPackage.h"
#include "tasks/model/SectionReader.h"

#include "version/KickoffVersion.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr wchar_t kUsage[] =
    L"Usage: KickoffCheck.exe [--json] <game folder | gamepatch\\gconfig.ini | folder holding games>\r\n"
    L"       KickoffCheck.exe --diff [--json] <game folder | gamepatch\\gconfig.ini>\r\n"
    L"       KickoffCheck.exe --version\r\n"
    L"Explains the game's task configuration as Kickoff64 in that folder would run it on this seat,\r\n"
    L"without starting, copying, linking, importing, editing or showing anything. Given a folder\r\n"
    L"that holds game folders (a game disk), checks every game below it, one line per game.\r\n"
    L"--diff shows what each INI, JSON and XML edit task would make of its document.\r\n"
    L"Exit code: 0 clean, 1 warnings, 2 errors (the worst of the games).\r\n";

// UTF-8 bytes as they are, to a console, pipe or file.
void WriteBytes(DWORD which, const std::string& bytes)
{
    const HANDLE handle = GetStdHandle(which);
    DWORD written = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        (void)WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
}

// Text on a console is written as UTF-16; into a pipe or file as UTF-8.
void Write(DWORD which, const std::wstring& text)
{
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    DWORD written = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        (void)WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    WriteBytes(which, kickoff::WideToUtf8(text));
}

// A temporary file that takes text now and gives it back at the end; the system deletes it
// when it is closed.
class SpoolFile {
public:
    SpoolFile()
    {
        wchar_t folder[MAX_PATH + 1] = {};
        wchar_t path[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
        if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"kc", 0, path) == 0) {
            return;
        }
        file_.reset(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (!file_) {
            DeleteFileW(path);
        }
    }

    [[nodiscard]] bool Append(const std::string& bytes)
    {
        DWORD written = 0;
        return file_ && bytes.size() <= MAXDWORD &&
               WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    }

    // Hands back what was appended, in pieces that end at a line end (a UTF-8 character is
    // never cut).
    void CopyTo(const std::function<void(const std::string&)>& write)
    {
        if (!file_ || SetFilePointer(file_.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
            return;
        }
        std::string pending;
        std::vector<char> chunk(64 * 1024);
        DWORD read = 0;
        while (ReadFile(file_.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr) && read > 0) {
            pending.append(chunk.data(), read);
            const std::size_t end = pending.rfind('\n');
            if (end != std::string::npos) {
                write(pending.substr(0, end + 1));
                pending.erase(0, end + 1);
            }
        }
        if (!pending.empty()) {
            write(pending);
        }
    }

private:
    kickoff::UniqueFile file_;
};

// A game disk: one line per game as its check ends (in the disk's order), then the warnings
// and errors of the games that have any, then the counts. The findings wait in a temporary
// file, so that memory does not grow with the number of games.
int CheckDisk(const kickoff::GameFolder& disk, const std::vector<std::wstring>& games, bool json)
{
    kickoff::DiskSummary summary;
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    if (json) {
        WriteBytes(STD_OUTPUT_HANDLE, "{\n  \"folder\": " + kickoff::WriteJson(Json::Value(kickoff::WideToUtf8(disk.Root()))) +
                                          ",\n  \"games\": [");
        kickoff::CheckGames(games, workers, [&](std::size_t index, const kickoff::GameFolder& game,
                                                const kickoff::CheckResult& result) {
            summary.Add(result);
            Json::Value value = kickoff::CheckJsonValue(result);
            value["folder"] = kickoff::WideToUtf8(game.Root());
            WriteBytes(STD_OUTPUT_HANDLE, (index == 0 ? "\n" : ",\n") + kickoff::WriteJson(value));
        });
        WriteBytes(STD_OUTPUT_HANDLE, "\n  ],\n  \"summary\": " + kickoff::WriteJson(kickoff::DiskSummaryJson(summary)) +
                                          ",\n  \"exitCode\": " + std::to_string(summary.exitCode) + "\n}\n");
        return summary.exitCode;
    }

    Write(STD_OUTPUT_HANDLE, L"KickoffCheck: " + disk.Root() + L" (" + std::to_wstring(games.size()) + L" games)\r\n");
    SpoolFile spool;
    kickoff::CheckGames(games, workers, [&](std::size_t, const kickoff::GameFolder& game,
                                            const kickoff::CheckResult& result) {
        summary.Add(result);
        Write(STD_OUTPUT_HANDLE, kickoff::DiskGameLine(game, result) + L"\r\n");
        const std::wstring findings = kickoff::DiskGameFindings(game, result);
        if (!findings.empty() && !spool.Append(kickoff::WideToUtf8(findings))) {
            // Without a temporary file the findings go out at once, after this game's line.
            Write(STD_OUTPUT_HANDLE, findings);
        }
    });
    spool.CopyTo([](const std::string& bytes) { Write(STD_OUTPUT_HANDLE, kickoff::Utf8ToWide(bytes)); });
    Write(STD_OUTPUT_HANDLE, L"\r\n" + kickoff::DiskSummaryLine(summary) + L"\r\n");
    return summary.exitCode;
}

// --diff: each document edit as a unified diff, or why the run would not write it. Exit code
// 0 when every document edit can be written (or there is none), 2 otherwise.
int ShowDiffs(const std::vector<kickoff::DocumentChange>& changes, const std::wstring& iniPath, bool json)
{
    const bool allWritten =
        std::all_of(changes.begin(), changes.end(), [](const kickoff::DocumentChange& change) { return change.written; });
    if (json) {
        WriteBytes(STD_OUTPUT_HANDLE, kickoff::FormatDiffJson(changes, iniPath));
        return allWritten ? 0 : 2;
    }
    Write(STD_OUTPUT_HANDLE, L"KickoffCheck --diff: " + iniPath + L"\r\n");
    for (const kickoff::DocumentChange& change : changes) {
        std::wstring heading = L"\r\n[" + change.section + L"] " + change.path;
        if (!change.written) {
            std::wstring why;
            for (const kickoff::Finding& finding : change.findings) {
                if (finding.severity != kickoff::Severity::Note) {
                    why += L"  " + kickoff::Utf8ToWide(kickoff::SeverityName(finding.severity)) + L": " +
                           finding.message + L"\r\n";
                }
            }
            // Without a fault, the document is one an earlier task of the list makes.
            Write(STD_OUTPUT_HANDLE, heading + (why.empty() ? L": not there now (an earlier task makes it): the edit "
                                                               L"cannot be shown before\r\n"
                                                             : L": the run leaves the document as it is\r\n" + why));
        } else if (change.diff.empty()) {
            Write(STD_OUTPUT_HANDLE, heading + L": no change\r\n");
        } else {
            Write(STD_OUTPUT_HANDLE, heading + L"\r\n");
            WriteBytes(STD_OUTPUT_HANDLE, change.diff);
        }
    }
    if (changes.empty()) {
        Write(STD_OUTPUT_HANDLE, L"\r\nNo task of this game edits a document.\r\n");
    }
    return allWritten ? 0 : 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    bool json = false;
    bool diff = false;
    std::wstring target;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument == L"--json") {
            json = true;
        } else if (argument == L"--diff") {
            diff = true;
        } else if (argument == L"--version") {
            Write(STD_OUTPUT_HANDLE, std::wstring(L"KickoffCheck ") + KICKOFF_VERSION_WIDE + L"\r\n");
            return 0;
        } else if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
            Write(STD_OUTPUT_HANDLE, kUsage);
            return 0;
        } else if (target.empty() && argument.rfind(L"--", 0) != 0) {
            target = argument;
        } else {
            Write(STD_ERROR_HANDLE, L"KickoffCheck: unexpected argument " + argument + L"\r\n" + kUsage);
            return 2;
        }
    }
    if (target.empty()) {
        Write(STD_ERROR_HANDLE, kUsage);
        return 2;
    }
    kickoff::GameFolder game;
    std::wstring iniPath;
    if (!kickoff::LocateGameConfig(target, game, iniPath)) {
        Write(STD_ERROR_HANDLE, L"KickoffCheck: no game folder or file at " + target + L"\r\n");
        return 2;
    }
    // A folder that is no game but holds games below it is a game disk.
    std::vector<std::wstring> games;
    if (kickoff::FolderExists(target) && !kickoff::IsGameFolder(game.Root())) {
        games = kickoff::FindGames(game.Root());
    }
    // As in the launcher, nothing is started up front: GDI+ comes with the first skin image that
    // is not a plain PNG (tasks/dialog/SkinPackage.h), each library with its first use
    // (base/Libraries.h), and no check calls the shell; the report settings are only read.
    int exitCode = 2;
    if (diff) {
        exitCode = ShowDiffs(kickoff::DiffDocuments(game, iniPath), iniPath, json);
    } else if (!games.empty()) {
        exitCode = CheckDisk(game, games, json);
    } else {
        // Nothing here changes the configuration: each key is read once, though the check asks
        // for it to learn what a task reads and again to show it.
        kickoff::RememberProfileReads(true);
        const kickoff::CheckResult result = kickoff::CheckGameConfig(game, iniPath);
        if (json) {
            WriteBytes(STD_OUTPUT_HANDLE, kickoff::FormatCheckJson(result));
        } else {
            Write(STD_OUTPUT_HANDLE, kickoff::FormatCheckText(result));
        }
        exitCode = result.ExitCode();
    }
    kickoff::StopGdiplus();
    return exitCode;
}
