#pragma once
// The record file of Recorder.exe (tests/tools/Recorder.cpp), shared by the tool and its
// reader (Recorder.h).
//
// UTF-16LE without a byte-order mark. Each start of the recorder appends one record with a
// single write: five fields in this order, each ended by a zero character (U+0000), the one
// character none of them can hold:
//
//   1. kMarker                 the format's name, checked by the reader
//   2. command line            GetCommandLineW, exactly as the process got it
//   3. current directory       GetCurrentDirectoryW at start
//   4. parent process id       decimal digits, from a toolhelp snapshot of its own entry
//   5. module path             GetModuleFileNameW: the copy that ran
//
// Any other character, line breaks and quotes included, stands for itself.

namespace kickoff::test::record {

constexpr const wchar_t* kMarker = L"kickoff-record-1";
constexpr int kFields = 5;

// The record file: this variable's value, or when it is not set "<the copy's path>.record".
constexpr const wchar_t* kFileVariable = L"KICKOFF_RECORD_FILE";
// The exit code, a decimal number: the file "<the copy's path>.exitcode" when it exists, else
// this variable's value, else 0.
constexpr const wchar_t* kExitVariable = L"KICKOFF_RECORD_EXIT";
constexpr const wchar_t* kExitFileSuffix = L".exitcode";
constexpr const wchar_t* kRecordFileSuffix = L".record";
// Milliseconds to wait after recording, before exiting (tests of "waits for the process").
constexpr const wchar_t* kSleepVariable = L"KICKOFF_RECORD_SLEEP";

// The exit code when the record could not be written, so that a test cannot miss it.
constexpr unsigned long kWriteFailedExitCode = 0x7EC0FA11;

}  // namespace kickoff::test::record
