#pragma once
// Starting other programs: through the shell (ShellRun, and ImportReg and MakeLink on top of
// it) or directly (StartProcess). None of them keeps a handle to what it started; only
// StartProcess can wait for it.
//
// Helpers return bool and leave the reason in the thread's last-error code for the caller's
// log line. A text that does not fit its capacity is refused with ERROR_INSUFFICIENT_BUFFER
// and nothing is started: a cut command line would start something other than what was
// configured.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kickoff {

// Capacities in characters, terminator excluded.
constexpr std::size_t kCommandLineChars = 2599;           // the writable copy StartProcess hands to CreateProcessW
constexpr std::size_t kImportRegParameterChars = 519;     // "/s "file""
constexpr std::size_t kMakeLinkParameterChars = 1039;     // "/c mklink ..."
constexpr std::size_t kSystemFolderChars = MAX_PATH - 1;  // the system and Windows folders
constexpr std::size_t kWorkingFolderChars = 259;          // a started program's working folder

// Where a program of the system lies. The system's programs are always started by their full
// path: a bare name would be looked up in the launcher's own folder (the game's folder) and the
// current folder first, where any file of that name would run instead.
enum class SystemFolder {
    System,   // cmd.exe, wscript.exe
    Windows,  // Regedit.exe
};

// The full path of `fileName` in the system or the Windows folder.
[[nodiscard]] bool SystemProgramPath(SystemFolder folder, const wchar_t* fileName, std::wstring& path);

// Opens `file` with its default verb through ShellExecuteExW; an empty `parameters` or
// `directory` is passed as none. On a thread other than the launch's main thread the thread's
// COM apartment is entered for the call and left as it was found afterwards; the main thread
// enters its own at its first call and keeps it (base/ComScope.h). A failure is logged
// ("ShellExecuteEx, Error=%u") and returns false.
[[nodiscard]] bool ShellRun(const std::wstring& file, const std::wstring& parameters, const std::wstring& directory,
                            std::int32_t show);

// The working folder for a program: the folder part of `path` up to and including its last
// backslash, or `path` itself with a backslash when it is a folder. Refused with
// ERROR_FILENAME_EXCED_RANGE when longer than kWorkingFolderChars.
[[nodiscard]] bool ProgramFolder(const std::wstring& path, std::wstring& folder);

// Creates a process from a whole command line (no application name: the program is the first
// word, quoted by the caller when needed) in `workingDir` (empty: the launcher's current
// folder). With `exitCode`, waits without a time limit until the process has ended and stores
// its exit code. Logs nothing.
[[nodiscard]] bool StartProcess(const std::wstring& commandLine, const std::wstring& workingDir, std::int32_t show,
                                DWORD* exitCode);

// The parameters of a silent registry import of `regFile`.
[[nodiscard]] bool BuildImportRegParameters(const std::wstring& regFile, std::wstring& parameters);

// Starts Regedit.exe to import `regFile` silently; the import itself is not awaited.
[[nodiscard]] bool ImportReg(const std::wstring& regFile);

// The command interpreter's parameters that make `link` point at `target`: linkType 2 is a
// symbolic link (to a folder when targetIsFolder, else to a file), 3 a hard link, any other
// value a directory junction.
[[nodiscard]] bool BuildMakeLinkParameters(const std::wstring& target, const std::wstring& link,
                                           std::int32_t linkType, bool targetIsFolder, std::wstring& parameters);

// Starts the command interpreter's mklink; true when it started (whether mklink made the link
// is not seen).
[[nodiscard]] bool MakeLink(const std::wstring& target, const std::wstring& link, std::int32_t linkType);

// Appends `text` to `commandLine`, a line the command interpreter will parse (that of a batch
// file), so that the batch receives it as written: outside double quotes every character the
// interpreter acts on (& | < > ^ ( ) !) gets a caret; inside quotes they are plain already.
// Where quotes stand is read from the line so far. False with ERROR_INVALID_PARAMETER, the line
// unchanged, when the text holds a character no escape passes through unchanged: % (variables
// are expanded even after a caret or inside quotes) or a line break (it ends the command).
[[nodiscard]] bool AppendForCommandInterpreter(std::wstring& commandLine, const std::wstring& text);

// Whether `show` is a window state ShowWindow knows (SW_HIDE 0 to SW_MAX).
[[nodiscard]] constexpr bool IsShowCommand(std::int32_t show) noexcept
{
    return show >= SW_HIDE && show <= SW_MAX;
}

class TaskCheck;
// The configuration checker's warning on key `show` when it is no window state.
void CheckShowCommand(TaskCheck& check, std::int32_t show);

}  // namespace kickoff
