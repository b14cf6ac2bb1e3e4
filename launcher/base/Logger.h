#pragma once
// The per-run log, UTF-16LE with byte-order mark, one line per event with the local time and
// a level tag. Switched on by [main] write_log of the game's configuration.

#include "base/Handles.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace kickoff {

enum LogLevel : std::int32_t {
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
};

class Logger {
public:
    // The line buffer, terminator included; a line holds at most kLineChars - 3 characters
    // before its CR LF.
    static constexpr std::size_t kLineChars = 8192;

    static Logger& Instance();

    // Reads [main] write_log of the configuration file and, when it is non-zero, creates the
    // log at logPath. Logging stays off when the file cannot be created.
    void OpenWhenAsked(const std::wstring& configPath, const std::wstring& logPath);
    // Creates the log at a full path, replacing the file of that name (never writing through
    // it: a hard link's other names keep their bytes), and writes the byte-order mark. False
    // (no log) when the name is a folder or a link, or the new file cannot be put there.
    [[nodiscard]] bool OpenFile(const std::wstring& path);
    void Close();
    [[nodiscard]] bool IsOpen() const noexcept { return open_; }

    // printf-style with the wide conventions of the C runtime: %s takes a wide string.
    // A message that does not fit the line buffer is cut so that the line does.
    void Print(std::int32_t level, const wchar_t* format, ...);

    // While a thread has a sink set, every line that thread logs (its level and text, without
    // the time) goes to the sink instead of the file, whether the file is open or not: the
    // configuration checker collects what the launcher's own steps report, one game per
    // thread. Returns the thread's sink it replaces.
    using Sink = std::function<void(std::int32_t level, const std::wstring& text)>;
    Sink SetSink(Sink sink);

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

private:
    Logger() = default;

    UniqueFile file_;
    // Mirrors file_.valid() so that Print can return before formatting without the lock.
    std::atomic<bool> open_{false};
    std::mutex lock_;
    // The calling thread's sink: set, read and cleared by that thread alone.
    static thread_local Sink sink_;
};

}  // namespace kickoff
