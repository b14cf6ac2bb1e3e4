#pragma once
// Copies of Recorder.exe (tests/tools/Recorder.cpp) placed where a test expects a program to
// be started, and the records they write: what was started, with which command line, in
// which folder, by which process.
//
//     const std::wstring setup = PlaceRecorder(dir.path(), L"setup.exe");
//     ... the code under test starts setup.exe ...
//     const std::vector<RecordedStart> starts = ReadRecords(RecordFileOf(setup));

#include "RecordFormat.h"

#include <windows.h>

#include <string>
#include <vector>

namespace kickoff::test {

struct RecordedStart {
    std::wstring commandLine;  // exactly as the process got it
    std::wstring currentDir;   // as GetCurrentDirectoryW gives it (no trailing backslash but at a root)
    DWORD parentProcessId = 0;
    std::wstring modulePath;  // the copy that ran
};

// The records of a record file in the order the starts wrote them; none when the file does
// not exist. Throws std::runtime_error on a file that is not in the record format.
[[nodiscard]] std::vector<RecordedStart> ReadRecords(const std::wstring& path);

// Copies Recorder.exe (beside the test program) to folder\name, the folder created when
// missing; returns the copy's path. Throws when it cannot be copied.
std::wstring PlaceRecorder(const std::wstring& folder, const std::wstring& name);

// Where a copy records when KICKOFF_RECORD_FILE is not set: "<exePath>.record".
[[nodiscard]] std::wstring RecordFileOf(const std::wstring& exePath);

// Makes one copy exit with `code` ("<exePath>.exitcode"; it wins over KICKOFF_RECORD_EXIT).
void SetRecorderExitCode(const std::wstring& exePath, DWORD code);

}  // namespace kickoff::test
