#include "base/Logger.h"

#include "base/TextHelpers.h"
#include "base/WholeFile.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>

namespace kickoff {

namespace {

const wchar_t* LevelPrefix(std::int32_t level) noexcept
{
    switch (level) {
    case Debug: return L"%02d:%02d:%02d [Debug] ";
    case Info: return L"%02d:%02d:%02d [Info] ";
    case Warning: return L"%02d:%02d:%02d [Warning] ";
    case Error: return L"%02d:%02d:%02d [Error] ";
    default: return L"%02d:%02d:%02d ";
    }
}

// Formats into buffer[used..capacity) and returns the new length. The C runtime's
// _vsnwprintf returns -1 when the text does not fit and then leaves no terminator; the text
// is kept cut at the capacity.
std::size_t AppendFormatted(wchar_t* buffer, std::size_t used, std::size_t capacity, const wchar_t* format,
                            va_list args) noexcept
{
    if (used >= capacity) {
        return used;
    }
    const std::size_t room = capacity - used;
    const int written = _vsnwprintf(buffer + used, room, format, args);
    if (written < 0 || static_cast<std::size_t>(written) > room) {
        return capacity;
    }
    return used + static_cast<std::size_t>(written);
}

std::size_t AppendFormatted(wchar_t* buffer, std::size_t used, std::size_t capacity, const wchar_t* format,
                            ...) noexcept
{
    va_list args;
    va_start(args, format);
    used = AppendFormatted(buffer, used, capacity, format, args);
    va_end(args);
    return used;
}

}  // namespace

Logger& Logger::Instance()
{
    // Constructed on first use; function-local statics are initialised once even when
    // several threads get here together.
    static Logger instance;
    return instance;
}

thread_local Logger::Sink Logger::sink_;

Logger::Sink Logger::SetSink(Sink sink)
{
    Sink previous = std::move(sink_);
    sink_ = std::move(sink);
    return previous;
}

void Logger::OpenWhenAsked(const std::wstring& configPath, const std::wstring& logPath)
{
    if (GetPrivateProfileIntW(L"main", L"write_log", 0, configPath.c_str()) == 0) {
        return;
    }
    (void)OpenFile(logPath);
}

bool Logger::OpenFile(const std::wstring& path)
{
    std::lock_guard<std::mutex> guard(lock_);
    open_ = false;
    file_.reset();
    // A folder or a link under the log's name is not the log's to replace.
    if (IsFolderOrLink(path)) {
        return false;
    }
    // The log is a new file, written beside the name and moved over it: opening the name
    // itself would truncate and rewrite whatever file it shares with another name (a hard
    // link). The new file may be renamed while open, so the move takes it with its handle.
    const std::wstring fresh = FreshNameBeside(path);
    UniqueFile file(CreateFileW(fresh.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, 0, nullptr));
    if (!file) {
        return false;
    }
    if (!MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        file.reset();
        (void)DeleteFileW(fresh.c_str());
        SetLastError(error);
        return false;
    }
    const wchar_t bom = 0xFEFF;
    DWORD written = 0;
    (void)WriteFile(file.get(), &bom, sizeof(bom), &written, nullptr);
    file_ = std::move(file);
    open_ = true;
    return true;
}

void Logger::Close()
{
    std::lock_guard<std::mutex> guard(lock_);
    open_ = false;
    file_.reset();
}

void Logger::Print(std::int32_t level, const wchar_t* format, ...)
{
    if ((!open_ && !sink_) || format == nullptr) {
        return;
    }
    // Room for the CR LF and the terminator is kept out of what formatting may use.
    constexpr std::size_t kTextChars = kLineChars - 3;
    // The values formatted in come from outside (settings, keys, paths, names, document
    // text): their control characters are shown escaped here, where every line is made, so
    // that no value can end a line and start one of its own. The format strings hold none.
    wchar_t message[kLineChars] = {};
    va_list args;
    va_start(args, format);
    const std::size_t formatted = AppendFormatted(message, 0, kTextChars, format, args);
    va_end(args);

    if (sink_) {
        wchar_t text[kLineChars] = {};
        const std::size_t used = AppendEscapedControls(message, formatted, text, 0, kTextChars);
        sink_(level, std::wstring(text, used));
        return;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);

    wchar_t line[kLineChars] = {};
    std::size_t used = AppendFormatted(line, 0, kTextChars, LevelPrefix(level), now.wHour, now.wMinute, now.wSecond);
    used = AppendEscapedControls(message, formatted, line, used, kTextChars);
    line[used++] = L'\r';
    line[used++] = L'\n';
    line[used] = L'\0';

    std::lock_guard<std::mutex> guard(lock_);
    if (file_.valid()) {
        DWORD written = 0;
        (void)WriteFile(file_.get(), line, static_cast<DWORD>(used * sizeof(wchar_t)), &written, nullptr);
    }
}

}  // namespace kickoff
