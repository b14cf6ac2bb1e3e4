#pragma once
// File helpers for tests: temporary folders that remove themselves, whole-file bytes, and the
// launcher's UTF-16LE log read back as lines.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kickoff::test {

// A new, empty folder under the temp folder; removed with everything in it on destruction.
class TempDir {
public:
    explicit TempDir(const std::wstring& prefix = L"kt");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder with a trailing backslash.
    [[nodiscard]] const std::wstring& path() const { return path_; }
    [[nodiscard]] std::wstring operator/(const std::wstring& relative) const { return path_ + relative; }

private:
    std::wstring path_;
};

[[nodiscard]] bool FileExists(const std::wstring& path);
[[nodiscard]] std::string ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);
// Writes text as UTF-16LE with a byte-order mark (the form gconfig.ini takes for non-ASCII text).
void WriteUtf16(const std::wstring& path, const std::wstring& text);
void RemoveTree(const std::wstring& path);
// Copies the contents of one folder into another (created when missing), sub-folders included.
void CopyTree(const std::wstring& from, const std::wstring& to);

// The folder of the running test program, with a trailing backslash.
[[nodiscard]] std::wstring ProgramDir();
// The process's current folder, as GetCurrentDirectoryW gives it.
[[nodiscard]] std::wstring CurrentDirectory();

// Volume serial number and file index: the same for two names of one file (a hard link, a
// rename), new for a copy. {0, 0} when the path cannot be opened.
[[nodiscard]] std::pair<std::uint32_t, std::uint64_t> FileIdentity(const std::wstring& path);

struct LogContents {
    bool exists = false;
    bool hasBom = false;  // begins with FF FE
    bool crlfOnly = true; // every line ends with CR LF, no stray CR or LF
    // Without the time stamp ("[Info] Kickoff Begin") and without the timing lines, whose
    // numbers differ from run to run and whose place among the lines of other threads (task
    // threads, the prerequisite thread) is not fixed: the lines a test compares whole.
    std::vector<std::wstring> lines;
    // The timing lines alone, without their time stamps, in the order written.
    std::vector<std::wstring> timings;
    // Every line without its time stamp, the timing lines among the others.
    std::vector<std::wstring> allLines;
    std::vector<std::wstring> rawLines;
};

// Whether a line (without its time stamp) is one of the log's timing lines: "[Info] <what>
// Took <n> ms", or the run's last "[Info] Run Took <n> ms, Prerequisite Wait <n> ms, Report
// Wait <n> ms".
[[nodiscard]] bool IsTimingLine(const std::wstring& line);
// The milliseconds of a timing line ("file_6 Took 412 ms": 412); -1 for any other line.
[[nodiscard]] long long TookMs(const std::wstring& line);

// The run's last timing line read back: "Run Took <run> ms, Prerequisite Wait <prerequisites>
// ms, Report Wait <report> ms". All -1 when the log has no such line.
struct RunTimings {
    long long run = -1;
    long long prerequisiteWait = -1;
    long long reportWait = -1;
};
[[nodiscard]] RunTimings RunTimingsOf(const LogContents& log);

// Reads a UTF-16LE log; each line's "HH:MM:SS " prefix is checked and removed in `lines`
// (a line without a valid time stamp is kept whole there, so a test sees it).
[[nodiscard]] LogContents ReadLog(const std::wstring& path);

// Narrow/wide conversion for messages in assertions.
[[nodiscard]] std::string Narrow(const std::wstring& text);

// The text in double quotes, as a command line argument.
[[nodiscard]] std::wstring Quoted(const std::wstring& text);

}  // namespace kickoff::test
