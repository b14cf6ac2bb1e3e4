/*
 * Builds command lines and starts programs, either through ShellExecuteExW or directly with
 * CreateProcessW. The functions that build a text measure it against its capacity before they
 * write their output, so a refusal leaves the caller's string as it was. ImportReg and MakeLink
 * chain such a builder, the lookup of the system program and ShellRun, and stop at the first step
 * that fails. The thread's last-error code carries the reason out, so a caller must read it before
 * making another API call.
 */
#include "tasks/system/ProcessLaunch.h"

#include "base/ComScope.h"
#include "base/FileSystem.h"
#include "base/Handles.h"
#include "base/TextHelpers.h"
#include "tasks/model/TaskCheck.h"
#include "base/Logger.h"

#include <shellapi.h>

#include <cwchar>
#include <vector>

namespace kickoff {

namespace {

// Sets the code by hand for refusals decided here, where no API call has failed and left one.
bool Refuse(DWORD error)
{
    SetLastError(error);
    return false;
}

bool IsInterpreterSpecial(wchar_t c)
{
    // wcschr also matches the terminator of its list, so without the first test a null character
    // would count as special.
    return c != L'\0' && std::wcschr(L"&|<>^()!", c) != nullptr;
}

// Whether the interpreter reads the end of `line` inside double quotes: a quote toggles, a
// caret outside quotes makes the next character plain (a quote after it toggles nothing).
bool EndsInsideQuotes(const std::wstring& line)
{
    bool inside = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == L'"') {
            inside = !inside;
        } else if (line[i] == L'^' && !inside) {
            // Steps over the character after the caret: a^"b ends outside quotes, because its
            // quote is never looked at.
            ++i;
        }
    }
    return inside;
}

}  // namespace

bool SystemProgramPath(SystemFolder folder, const wchar_t* fileName, std::wstring& path)
{
    wchar_t buffer[kSystemFolderChars + 1] = {};
    // The shared Windows folder, not a terminal-server user's private one.
    const UINT length = folder == SystemFolder::System ? GetSystemDirectoryW(buffer, kSystemFolderChars + 1)
                                                       : GetSystemWindowsDirectoryW(buffer, kSystemFolderChars + 1);
    if (length == 0) {
        return false;
    }
    // When the buffer is too small, the API returns the size it needs, terminator included, and
    // the buffer holds no usable path. A path that fits is at most 259 characters.
    if (length > kSystemFolderChars) {
        return Refuse(ERROR_INSUFFICIENT_BUFFER);
    }
    path.assign(buffer, length);
    // A drive root already ends in a backslash, other folders do not.
    if (path.back() != L'\\') {
        path += L'\\';
    }
    path += fileName;
    return true;
}

bool ShellRun(const std::wstring& file, const std::wstring& parameters, const std::wstring& directory,
              std::int32_t show)
{
    // The main thread enters its apartment at its first shell start and keeps it to the end of
    // the run. Any other thread enters one for the call; the scope gives back exactly what it
    // took, so a thread that was in an apartment before stays in it. Its end keeps the
    // last-error code of ShellExecuteExW for the caller.
    const ShellCallApartment apartment;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // Makes the shell finish the start before the call returns, which a thread needs when it may
    // leave its apartment or end right afterwards.
    info.fMask = SEE_MASK_NOASYNC;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
    info.nShow = show;
    if (ShellExecuteExW(&info)) {
        return true;
    }
    // Saved before logging and put back after it, since the log call may change the code the
    // caller reads.
    const DWORD error = GetLastError();
    Logger::Instance().Print(Error, L"ShellExecuteEx, Error=%u", error);
    SetLastError(error);
    return false;
}

bool ProgramFolder(const std::wstring& path, std::wstring& folder)
{
    std::wstring result;
    if (FolderExists(path)) {
        result = path;
        if (result.empty() || result.back() != L'\\') {
            result += L'\\';
        }
    } else {
        // C:\Game\bin\a.exe gives C:\Game\bin\, while a bare file name gives an empty folder,
        // which StartProcess passes on as none.
        const std::size_t slash = path.find_last_of(L'\\');
        result = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    }
    if (result.size() > kWorkingFolderChars) {
        return Refuse(ERROR_FILENAME_EXCED_RANGE);
    }
    folder = std::move(result);
    return true;
}

bool StartProcess(const std::wstring& commandLine, const std::wstring& workingDir, std::int32_t show,
                  DWORD* exitCode)
{
    if (commandLine.size() > kCommandLineChars) {
        return Refuse(ERROR_INSUFFICIENT_BUFFER);
    }
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // Without this flag CreateProcessW ignores wShowWindow.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    UniqueProcessInfo started;
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        workingDir.empty() ? nullptr : workingDir.c_str(), &startup, started.put())) {
        return false;
    }
    started.closeThread();
    if (exitCode != nullptr) {
        // The wait must come first: the exit code of a process still running is only STILL_ACTIVE.
        WaitForSingleObject(started.process(), INFINITE);
        GetExitCodeProcess(started.process(), exitCode);
    }
    return true;
}

bool BuildImportRegParameters(const std::wstring& regFile, std::wstring& parameters)
{
    constexpr std::size_t kFrame = 5;  // /s, a blank and two quotes
    // The frame is taken off the constant, not added to the size, which leaves 514 characters for
    // the file name.
    if (regFile.size() > kImportRegParameterChars - kFrame) {
        return Refuse(ERROR_INSUFFICIENT_BUFFER);
    }
    parameters = L"/s \"" + regFile + L"\"";
    return true;
}

bool ImportReg(const std::wstring& regFile)
{
    std::wstring parameters;
    std::wstring regedit;
    if (!BuildImportRegParameters(regFile, parameters) ||
        !SystemProgramPath(SystemFolder::Windows, L"Regedit.exe", regedit)) {
        return false;
    }
    return ShellRun(regedit, parameters, std::wstring(), SW_HIDE);
}

bool BuildMakeLinkParameters(const std::wstring& target, const std::wstring& link, std::int32_t linkType,
                             bool targetIsFolder, std::wstring& parameters)
{
    wchar_t letter = L'J';
    if (linkType == 2) {
        // The null character stands for no switch and selects the shorter command text below.
        letter = targetIsFolder ? L'D' : L'\0';  // a file symbolic link takes no switch
    } else if (linkType == 3) {
        letter = L'H';
    }
    const std::wstring command = letter != L'\0' ? std::wstring(L"/c mklink /") + letter + L" " : L"/c mklink ";
    // Four quotes and the blank between the two paths. With a switch the command takes 13
    // characters, so link and target share 1039 - 13 - 5 = 1021.
    constexpr std::size_t kQuotesAndBlank = 5;
    if (command.size() + kQuotesAndBlank + link.size() + target.size() > kMakeLinkParameterChars) {
        return Refuse(ERROR_INSUFFICIENT_BUFFER);
    }
    // mklink expects the link first and then the target, the reverse of this function's parameter
    // order.
    parameters = command + L"\"" + link + L"\" \"" + target + L"\"";
    return true;
}

bool MakeLink(const std::wstring& target, const std::wstring& link, std::int32_t linkType)
{
    std::wstring parameters;
    std::wstring cmd;
    // The kind of target is looked up now, so for linkType 2 a target folder that does not exist
    // yet gets the form for a file.
    if (!BuildMakeLinkParameters(target, link, linkType, FolderExists(target), parameters) ||
        !SystemProgramPath(SystemFolder::System, L"cmd.exe", cmd)) {
        return false;
    }
    return ShellRun(cmd, parameters, std::wstring(), SW_HIDE);
}

bool AppendForCommandInterpreter(std::wstring& commandLine, const std::wstring& text)
{
    // Tested before anything is built, so a refused text leaves the command line untouched.
    if (text.find_first_of(L"%\r\n") != std::wstring::npos) {
        return Refuse(ERROR_INVALID_PARAMETER);
    }
    // Continues from the quote state of the existing line. After a closed "C:\a.bat" and a blank,
    // the text x&"y&z" is appended as x^&"y&z": only the first & stands outside quotes.
    bool inside = EndsInsideQuotes(commandLine);
    std::wstring escaped;
    escaped.reserve(text.size() * 2);
    for (const wchar_t c : text) {
        if (c == L'"') {
            inside = !inside;
        } else if (!inside && IsInterpreterSpecial(c)) {
            escaped += L'^';
        }
        escaped += c;
    }
    commandLine += escaped;
    return true;
}

void CheckShowCommand(TaskCheck& check, std::int32_t show)
{
    if (!IsShowCommand(show)) {
        check.OnKey(L"show");
        check.Warn(FormatText(L"show %d is no window state (0 to %d)", show, SW_MAX));
    }
}

}  // namespace kickoff
