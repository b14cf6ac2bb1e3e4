// Running one runtime package's installer and waiting for it.
#include "app/prerequisites/Prerequisites.h"

#include "base/ComScope.h"
#include "base/FileSystem.h"
#include "base/Handles.h"
#include "base/Logger.h"
#include "tasks/system/ProcessLaunch.h"

#include <windows.h>
#include <shellapi.h>

namespace kickoff {

namespace {

// The installer's path (the program's folder and instFile), terminator included.
constexpr std::size_t kInstallerPathChars = MAX_PATH;
// The command line of an installer started directly: the quoted path, a blank and
// instParam, terminator included.
constexpr std::size_t kInstallCommandChars = 520;

// Opens `file` with its default verb through the shell, asking for the process so that the
// caller can wait for it (which ShellRun does not hand out); `process` stays empty when the shell started none of its own. False
// when the shell could not start it; the last-error code says why.
[[nodiscard]] bool StartInstallerThroughShell(const std::wstring& file, const std::wstring& parameters,
                                              UniqueHandle& process)
{
    const ShellCallApartment apartment;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_SHOW;
    if (!ShellExecuteExW(&info)) {
        return false;
    }
    process.reset(info.hProcess);
    return true;
}

[[nodiscard]] bool EqualsIgnoringCase(const wchar_t* text, const wchar_t* other) noexcept
{
    return CompareStringOrdinal(text, -1, other, -1, TRUE) == CSTR_EQUAL;
}

// Packages of Windows Installer, and the .NET Framework's setup, are opened by the shell
// (msiexec for a package); everything else is a program started directly.
[[nodiscard]] bool OpensThroughShell(const std::wstring& installer)
{
    return EqualsIgnoringCase(FindExtension(installer.c_str()), L".msi") ||
           EqualsIgnoringCase(FindFileName(installer.c_str()), L"dotnetfx.exe");
}

// The installer's folder with its trailing backslash, or the installer itself when it is a
// folder.
[[nodiscard]] std::wstring WorkingFolder(const std::wstring& installer)
{
    if (FolderExists(installer)) {
        return installer.back() == L'\\' ? installer : installer + L'\\';
    }
    return installer.substr(0, installer.rfind(L'\\') + 1);
}

void LogInstall(std::int32_t level, const RuntimeItem& item, const std::wstring& installer, DWORD code)
{
    Logger::Instance().Print(level, L"MSG: Install: name=%s, file=%s, param=%s, code=%u", item.instName.c_str(),
                             installer.c_str(), item.instParam.c_str(), static_cast<unsigned>(code));
}

}  // namespace

bool FindInstaller(const RuntimeItem& item, const std::wstring& dir, std::wstring& installer)
{
    installer = dir;
    if (installer.empty() || installer.back() != L'\\') {
        installer += L'\\';
    }
    installer += item.instFile;
    // A path cut to fit would name another file, and a command line cut to fit would start
    // the installer with parameters nobody wrote: such an item is not started at all.
    if (installer.size() >= kInstallerPathChars) {
        LogInstall(Error, item, installer, ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    if (!PathExists(installer)) {
        LogInstall(Error, item, installer, GetLastError());
        return false;
    }
    return true;
}

void InstallRuntimeItem(const RuntimeItem& item, const std::wstring& dir)
{
    std::wstring installer;
    if (!FindInstaller(item, dir, installer)) {
        return;
    }

    // The installer is waited for: its own exit code tells a failed install from a good one.
    DWORD code = 0;
    if (OpensThroughShell(installer)) {
        UniqueHandle process;
        const bool started = StartInstallerThroughShell(installer, item.instParam, process);
        code = GetLastError();
        if (started && process) {
            WaitForSingleObject(process.get(), INFINITE);
            DWORD exitCode = 0;
            code = GetExitCodeProcess(process.get(), &exitCode) ? exitCode : GetLastError();
        }
    } else {
        // Quoted, so that a path with blanks ("C:\My Games\setup.exe") cannot start a
        // program named by its first word ("C:\My.exe").
        const std::wstring commandLine = L"\"" + installer + L"\" " + item.instParam;
        if (commandLine.size() >= kInstallCommandChars) {
            LogInstall(Error, item, installer, ERROR_INSUFFICIENT_BUFFER);
            return;
        }
        DWORD exitCode = 0;
        code = StartProcess(commandLine, WorkingFolder(installer), SW_SHOW, &exitCode) ? exitCode : GetLastError();
    }
    LogInstall(Info, item, installer, code);
}

}  // namespace kickoff
