#pragma once
// Variables in configured paths: [gid] for a game's folder, $CSIDL_NAME$ for a shell folder,
// %NAME% for an environment variable; and the placeholders of registry files.

#include "paths/GameFolder.h"

#include <cstdint>
#include <string>

namespace kickoff {

// Capacities: a shell folder path, an environment value, and a relative path together with
// the game's folder in front of it (characters, terminator excluded).
constexpr std::size_t kShellFolderChars = 259;
constexpr std::size_t kEnvironmentValueChars = 519;
constexpr std::size_t kResolvedPathChars = 519;

// Expands the first game-id variable, then the first folder variable, then the first
// environment variable of `text`, in place. False (logged) when one that was found cannot be
// expanded; `text` then holds what the steps before produced.
[[nodiscard]] bool ReplacePathVariable(std::wstring& text);

// ReplacePathVariable, then makes the path absolute against the game's folder and turns
// every run of separators into one backslash. False when a variable cannot be expanded, or
// a relative path meets no folder or would exceed kResolvedPathChars with it in front.
[[nodiscard]] bool GetPath(std::wstring& path, const GameFolder& game);

// GetPath of `src` into `path`; logs "<task> Get Path Fail : <path>" and returns false when
// it fails.
[[nodiscard]] bool ResolvePath(const std::wstring& taskName, const std::wstring& src, std::wstring& path,
                               const GameFolder& game);

// Logs "<task> File Not Exist: <path>" and returns false when nothing is at `path`.
[[nodiscard]] bool RequireExisting(const std::wstring& taskName, const std::wstring& path);

// GetPath of `src` into `path`, then a check that it exists; logs "<task> Get Path Fail : <path>"
// or "<task> File Not Exist: <path>" and returns false when either fails.
[[nodiscard]] bool ResolveExistingPath(const std::wstring& taskName, const std::wstring& src, std::wstring& path,
                                       const GameFolder& game);

// The shell folder named by a whole token with its dollar signs ($CSIDL_APPDATA$), any case.
// False with last-error ERROR_NOT_FOUND (1168) for a token that names no folder variable, or
// with the shell's code (ERROR_PATH_NOT_FOUND when it gives none) for a folder without a path.
[[nodiscard]] bool GetCsidlPath(const std::wstring& token, std::wstring& folder);

// The largest registry file the reg tasks fill in (bytes): it is read whole and rewritten in
// memory. A larger one is refused, never imported unfilled.
constexpr std::uint64_t kRegFileMaxBytes = 16 * 1024 * 1024;

// A registry file with its placeholders filled in, in memory.
struct FilledRegFile {
    std::string bytes;         // the whole file in its own form and encoding
    std::size_t replaced = 0;  // placeholders filled in; 0: the file is imported as it is
};

// Fills |gamepath| and [currentpath] (with `replacement`) and [gid] (with that game's folder,
// when the seat has a record of it) into a registry file, each after a character that is not
// white space, in one pass over the file's own text: what a replacement put in is never read
// again. The file keeps its form and encoding: UTF-16LE (with or without a byte-order mark),
// or a REGEDIT4 / 5.00 file in the ANSI code page, whose values get the folders in that code
// page. separator: L'\\' writes .reg string data (backslashes doubled, double quotes
// escaped), L'/' uses slashes (double quotes escaped), 0 keeps the value as it is. Nothing at
// sourceFile has nothing to fill in.
//
// False when the file must not be imported, with the reason in `reason` and the last-error
// code: a file over kRegFileMaxBytes or that cannot be read, a file of another form (UTF-8,
// UTF-16BE, no header) that holds a placeholder, a value holding a control character (or,
// with 0, a double quote), a value the code page cannot spell, more than 64 games named.
[[nodiscard]] bool FillRegFile(const std::wstring& sourceFile, const std::wstring& replacement, wchar_t separator,
                               FilledRegFile& filled, std::wstring& reason);

// Writes the filled-in file as a new file moved over `outputFile`; false (reason and
// last-error code set) when it cannot be put there.
[[nodiscard]] bool WriteFilledRegFile(const FilledRegFile& filled, const std::wstring& outputFile, std::wstring& reason);

// FillRegFile, then WriteFilledRegFile when something was filled in. Returns the file to
// import: outputFile, or sourceFile when nothing was to be filled in; empty when the file must
// not be imported (the reason in `reason` and the last-error code).
[[nodiscard]] std::wstring ReplaceFileVariables(const std::wstring& sourceFile, const std::wstring& replacement,
                                                wchar_t separator, const std::wstring& outputFile,
                                                std::wstring* reason = nullptr);

}  // namespace kickoff
