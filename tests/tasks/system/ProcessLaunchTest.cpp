// Starting programs through the shell and directly: what was started, with which command line,
// in which folder, what the calling thread's COM apartment looks like afterwards, and the
// parameter texts of the command interpreter and Regedit.exe.
#include "tasks/system/ProcessLaunch.h"

#include "CaseNames.h"
#include "LoggedTest.h"
#include "Recorder.h"
#include "StartedPrograms.h"
#include "base/ComScope.h"
#include "base/ScopeExit.h"
#include "base/Thread.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <objidl.h>

#include <atomic>
#include <thread>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// Sets an environment variable for the rest of the scope (started programs inherit it).
[[nodiscard]] auto SetVariable(const wchar_t* name, const std::wstring& value)
{
    SetEnvironmentVariableW(name, value.c_str());
    return ScopeExit([name] { SetEnvironmentVariableW(name, nullptr); });
}

// ---- ShellRun and the COM apartment of the calling thread ----

// Counts what happens to COM on the thread it is registered on.
class InitializeSpy final : public IInitializeSpy {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IID_IUnknown || riid == IID_IInitializeSpy) {
            *object = static_cast<IInitializeSpy*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE PreInitialize(DWORD, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostInitialize(HRESULT result, DWORD, DWORD) override
    {
        initResults.push_back(result);
        return result;
    }
    HRESULT STDMETHODCALLTYPE PreUninitialize(DWORD) override
    {
        ++uninitCalls;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostUninitialize(DWORD) override { return S_OK; }

    std::vector<HRESULT> initResults;
    int uninitCalls = 0;
};

enum class Apartment { None, Sta, Mta };

Apartment CurrentApartment()
{
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    if (FAILED(CoGetApartmentType(&type, &qualifier)) || qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA) {
        return Apartment::None;
    }
    return type == APTTYPE_MTA ? Apartment::Mta : Apartment::Sta;
}

struct ComCase {
    const char* name;
    bool mainThread;     // the thread is the launch's main thread
    Apartment before;    // what the thread is in when ShellRun is called
    std::vector<HRESULT> initResults;  // CoInitializeEx calls ShellRun made, with their results
    int uninitCalls;     // CoUninitialize calls ShellRun made
    Apartment after;     // what the thread is in after the call
};
KICKOFF_CASE_NAME(ComCase, name)

class ShellRunComTest : public LoggedTest, public testing::WithParamInterface<ComCase> {};

TEST_P(ShellRunComTest, StartsTheItemAndLeavesTheApartmentAsItWasFound)
{
    const ComCase& c = GetParam();
    const std::wstring tool = PlaceRecorder(dir / L"bin", L"tool.exe");
    const std::wstring work = dir / L"work";
    CreateDirectoryW(work.c_str(), nullptr);

    // A test program names no main thread; neither does it after the case.
    auto restore = ScopeExit([] { SetMainThread(0); });

    bool started = false;
    InitializeSpy spy;
    Apartment after = Apartment::None;
    Apartment afterOwnUninit = Apartment::None;
    std::thread thread([&] {
        // The case's own apartment, entered before and left after ShellRun.
        if (c.before != Apartment::None) {
            CoInitializeEx(nullptr, c.before == Apartment::Sta ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED);
        }
        SetMainThread(c.mainThread ? GetCurrentThreadId() : 0);
        ULARGE_INTEGER cookie{};
        if (FAILED(CoRegisterInitializeSpy(&spy, &cookie))) {
            return;
        }
        started = ShellRun(tool, L"first \"second arg\"", work, SW_SHOWNORMAL);
        CoRevokeInitializeSpy(cookie);
        after = CurrentApartment();
        if (c.before != Apartment::None) {
            CoUninitialize();
        }
        // The main thread's apartment lasts until the run sequence's end leaves it.
        if (c.mainThread) {
            LeaveMainThreadApartment();
        }
        // Had ShellRun kept a count of the apartment beyond that, the thread would still be in it.
        afterOwnUninit = CurrentApartment();
    });
    thread.join();

    ASSERT_TRUE(started) << "error " << GetLastError();
    EXPECT_EQ(spy.initResults, c.initResults);
    EXPECT_EQ(spy.uninitCalls, c.uninitCalls);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(afterOwnUninit, Apartment::None);

    ASSERT_TRUE(WaitForChildProcesses(GetCurrentProcessId(), L"tool.exe"));
    const std::vector<RecordedStart> starts = ReadRecords(RecordFileOf(tool));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].commandLine, L"\"" + tool + L"\" first \"second arg\"");
    EXPECT_EQ(starts[0].currentDir, work);
    EXPECT_EQ(starts[0].parentProcessId, GetCurrentProcessId());
    EXPECT_TRUE(LogLines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Threads, ShellRunComTest,
    testing::Values(
        // The main thread enters its apartment at its first shell start and keeps it: nothing
        // is left here; the run sequence's end leaves it (counted once, whatever it was in).
        ComCase{"MainThreadInItsApartment", true, Apartment::Sta, {S_FALSE}, 0, Apartment::Sta},
        ComCase{"MainThreadWithoutApartment", true, Apartment::None, {S_OK}, 0, Apartment::Sta},
        // A task thread without COM gets an apartment for the call, torn down after it.
        ComCase{"TaskThreadWithoutApartment", false, Apartment::None, {S_OK}, 1, Apartment::None},
        // Already in an apartment: the extra count is given back, the apartment stays up.
        ComCase{"TaskThreadInAnApartment", false, Apartment::Sta, {S_FALSE}, 1, Apartment::Sta},
        // In the multi-threaded apartment nothing is counted and nothing is undone.
        ComCase{"TaskThreadInTheMultiThreadedApartment", false, Apartment::Mta, {RPC_E_CHANGED_MODE}, 0,
                Apartment::Mta}));

TEST(ShellRunMainThreadTest, TheMainThreadEntersItsApartmentOnceAndLeavesItOnceAtTheEnd)
{
    TempDir dir;
    const std::wstring tool = PlaceRecorder(dir / L"bin", L"tool.exe");
    auto restore = ScopeExit([] { SetMainThread(0); });
    InitializeSpy spy;
    std::vector<bool> started;
    Apartment between = Apartment::None;
    int uninitBeforeLeave = -1;
    Apartment atTheEnd = Apartment::Sta;
    std::thread([&] {
        SetMainThread(GetCurrentThreadId());
        ULARGE_INTEGER cookie{};
        if (FAILED(CoRegisterInitializeSpy(&spy, &cookie))) {
            return;
        }
        started.push_back(ShellRun(tool, L"one", std::wstring(), SW_HIDE));
        between = CurrentApartment();
        started.push_back(ShellRun(tool, L"two", std::wstring(), SW_HIDE));
        uninitBeforeLeave = spy.uninitCalls;
        LeaveMainThreadApartment();
        LeaveMainThreadApartment();  // a second end has nothing left to leave
        CoRevokeInitializeSpy(cookie);
        atTheEnd = CurrentApartment();
    }).join();

    EXPECT_EQ(started, (std::vector<bool>{true, true}));
    EXPECT_EQ(spy.initResults, std::vector<HRESULT>{S_OK});  // entered by the first start only
    EXPECT_EQ(between, Apartment::Sta);
    EXPECT_EQ(uninitBeforeLeave, 0);
    EXPECT_EQ(spy.uninitCalls, 1);
    EXPECT_EQ(atTheEnd, Apartment::None);
    ASSERT_TRUE(WaitForChildProcesses(GetCurrentProcessId(), L"tool.exe"));
    EXPECT_EQ(ReadRecords(RecordFileOf(tool)).size(), 2u);
}

BOOL CALLBACK CloseOwnMessageBox(HWND window, LPARAM)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (owner == GetCurrentProcessId() && IsWindowVisible(window) && lstrcmpW(className, L"#32770") == 0) {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    return TRUE;
}

void CloseMessageBoxes()
{
    EnumWindows(CloseOwnMessageBox, 0);
}

TEST(ShellRunFailureTest, LogsTheFailureWithTheCodeTheCallerReads)
{
    TempDir dir;
    const std::wstring log = dir / L"test.log";
    ASSERT_TRUE(Logger::Instance().OpenFile(log));
    auto close = ScopeExit([] { Logger::Instance().Close(); });
    std::atomic<bool> ok = true;
    std::atomic<DWORD> error = 0;
    std::atomic<bool> done = false;
    // On a task thread, so that leaving the apartment after the failure could clobber the code.
    std::thread thread([&] {
        ok = ShellRun(dir / L"missing.exe", L"", L"", SW_HIDE);
        error = GetLastError();
        done = true;
    });
    // The shell tells the user in a message box of its own; it is closed as a user would.
    while (!done) {
        CloseMessageBoxes();
        Sleep(20);
    }
    thread.join();
    Logger::Instance().Close();
    EXPECT_FALSE(ok);
    // The caller reads the code the line shows. (This Wine's shell loses the code while it shows
    // its box: both are 0 here.)
    EXPECT_EQ(ReadLog(log).lines,
              (std::vector<std::wstring>{L"[Error] ShellExecuteEx, Error=" + std::to_wstring(error.load())}));
}

// ---- StartProcess ----

struct WaitCase {
    const char* name;
    bool wait;
};
KICKOFF_CASE_NAME(WaitCase, name)

class StartProcessWaitTest : public testing::TestWithParam<WaitCase> {
protected:
    TempDir dir;
};

TEST_P(StartProcessWaitTest, WaitsForTheEndOnlyWhenAskedForTheExitCode)
{
    constexpr DWORD kSleepMs = 1500;
    const std::wstring tool = PlaceRecorder(dir / L"bin", L"sleepy.exe");
    SetRecorderExitCode(tool, 7);
    auto sleep = SetVariable(record::kSleepVariable, std::to_wstring(kSleepMs));
    const std::wstring work = dir / L"work";
    CreateDirectoryW(work.c_str(), nullptr);

    DWORD exitCode = 12345;
    const DWORD begin = GetTickCount();
    ASSERT_TRUE(StartProcess(L"\"" + tool + L"\" -q", work, SW_HIDE, GetParam().wait ? &exitCode : nullptr))
        << "error " << GetLastError();
    const DWORD elapsed = GetTickCount() - begin;
    const bool stillRunning = !ChildProcessIds(GetCurrentProcessId(), L"sleepy.exe").empty();
    ASSERT_TRUE(WaitForChildProcesses(GetCurrentProcessId(), L"sleepy.exe"));

    if (GetParam().wait) {
        EXPECT_GE(elapsed, kSleepMs);
        EXPECT_FALSE(stillRunning);
        EXPECT_EQ(exitCode, 7u);
    } else {
        EXPECT_LT(elapsed, kSleepMs);
        EXPECT_TRUE(stillRunning);
        EXPECT_EQ(exitCode, 12345u);
    }
    const std::vector<RecordedStart> starts = ReadRecords(RecordFileOf(tool));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].commandLine, L"\"" + tool + L"\" -q");
    EXPECT_EQ(starts[0].currentDir, work);
}

INSTANTIATE_TEST_SUITE_P(Modes, StartProcessWaitTest,
                         testing::Values(WaitCase{"WithExitCode", true}, WaitCase{"WithoutExitCode", false}));

TEST(StartProcessTest, WithoutWorkingFolderTheProgramRunsInTheCurrentOne)
{
    TempDir dir;
    const std::wstring tool = PlaceRecorder(dir.path(), L"tool.exe");
    DWORD exitCode = 0;
    ASSERT_TRUE(StartProcess(L"\"" + tool + L"\"", L"", SW_HIDE, &exitCode));
    const std::vector<RecordedStart> starts = ReadRecords(RecordFileOf(tool));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].currentDir, CurrentDirectory());
}

struct CapacityCase {
    const char* name;
    std::size_t length;
    bool starts;
};
KICKOFF_CASE_NAME(CapacityCase, name)

class StartProcessCapacityTest : public testing::TestWithParam<CapacityCase> {
protected:
    TempDir dir;
};

TEST_P(StartProcessCapacityTest, LongestCommandLineStartsOneMoreIsRefused)
{
    const std::wstring tool = PlaceRecorder(dir.path(), L"tool.exe");
    std::wstring commandLine = L"\"" + tool + L"\" ";
    commandLine.append(GetParam().length - commandLine.size(), L'x');
    ASSERT_EQ(commandLine.size(), GetParam().length);

    DWORD exitCode = 0;
    SetLastError(ERROR_SUCCESS);
    const bool ok = StartProcess(commandLine, L"", SW_HIDE, &exitCode);
    const DWORD error = GetLastError();
    const std::vector<RecordedStart> starts = ReadRecords(RecordFileOf(tool));
    if (GetParam().starts) {
        ASSERT_TRUE(ok) << "error " << error;
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].commandLine, commandLine);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_TRUE(starts.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, StartProcessCapacityTest,
                         testing::Values(CapacityCase{"AtCapacity", kCommandLineChars, true},
                                         CapacityCase{"OneOver", kCommandLineChars + 1, false}));

// ---- The system's programs ----

TEST(SystemProgramPathTest, InterpreterAndScriptHostInTheSystemFolderRegistryEditorInTheWindowsFolder)
{
    wchar_t system[MAX_PATH] = {};
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    ASSERT_GT(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
    for (auto [folder, name, expected] :
         {std::tuple{SystemFolder::System, L"cmd.exe", std::wstring(system) + L"\\cmd.exe"},
          std::tuple{SystemFolder::System, L"wscript.exe", std::wstring(system) + L"\\wscript.exe"},
          std::tuple{SystemFolder::Windows, L"Regedit.exe", std::wstring(windows) + L"\\Regedit.exe"}}) {
        std::wstring path;
        ASSERT_TRUE(SystemProgramPath(folder, name, path));
        EXPECT_EQ(path, expected);
        EXPECT_TRUE(FileExists(path)) << Narrow(path);
    }
}

// ---- Parameter texts ----

struct LinkCase {
    const char* name;
    std::int32_t linkType;
    bool targetIsFolder;
    const wchar_t* expected;
};
KICKOFF_CASE_NAME(LinkCase, name)

class MakeLinkParametersTest : public testing::TestWithParam<LinkCase> {};

TEST_P(MakeLinkParametersTest, SwitchFollowsTypeAndTarget)
{
    std::wstring parameters;
    ASSERT_TRUE(BuildMakeLinkParameters(L"D:\\Games\\G\\save data", L"C:\\Users\\p\\Save", GetParam().linkType,
                                        GetParam().targetIsFolder, parameters));
    EXPECT_EQ(parameters, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Types, MakeLinkParametersTest,
    testing::Values(
        LinkCase{"JunctionType1", 1, true, L"/c mklink /J \"C:\\Users\\p\\Save\" \"D:\\Games\\G\\save data\""},
        LinkCase{"SymbolicLinkToFolderType2", 2, true,
                 L"/c mklink /D \"C:\\Users\\p\\Save\" \"D:\\Games\\G\\save data\""},
        LinkCase{"SymbolicLinkToFileType2", 2, false, L"/c mklink \"C:\\Users\\p\\Save\" \"D:\\Games\\G\\save data\""},
        LinkCase{"HardLinkType3", 3, false, L"/c mklink /H \"C:\\Users\\p\\Save\" \"D:\\Games\\G\\save data\""},
        LinkCase{"HardLinkToFolderStillH", 3, true, L"/c mklink /H \"C:\\Users\\p\\Save\" \"D:\\Games\\G\\save data\""},
        LinkCase{"OtherTypeIsJunction", 7, false, L"/c mklink /J \"C:\\Users\\p\\Save\" \"D:\\Games\\G\\save data\""}));

TEST(MakeLinkParametersCapacityTest, LongestFitsOneMoreIsRefused)
{
    // "/c mklink /J " and the two quoted paths with a blank between: 13 + 5 characters.
    const std::wstring target(500, L't');
    const std::wstring link(kMakeLinkParameterChars - 18 - target.size(), L'l');
    std::wstring parameters;
    ASSERT_TRUE(BuildMakeLinkParameters(target, link, 1, true, parameters));
    EXPECT_EQ(parameters.size(), kMakeLinkParameterChars);

    parameters = L"untouched";
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(BuildMakeLinkParameters(target, link + L"l", 1, true, parameters));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(parameters, L"untouched");
    // The file symbolic link has no switch, so the same paths fit once more.
    EXPECT_TRUE(BuildMakeLinkParameters(target, link + L"lll", 2, false, parameters));
}

TEST(ImportRegParametersTest, SilentImportOfTheQuotedFileUpToCapacity)
{
    std::wstring parameters;
    ASSERT_TRUE(BuildImportRegParameters(L"D:\\Games\\G\\gamepatch\\patch_rg64.reg", parameters));
    EXPECT_EQ(parameters, L"/s \"D:\\Games\\G\\gamepatch\\patch_rg64.reg\"");

    const std::wstring longest(kImportRegParameterChars - 5, L'f');
    ASSERT_TRUE(BuildImportRegParameters(longest, parameters));
    EXPECT_EQ(parameters.size(), kImportRegParameterChars);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(BuildImportRegParameters(longest + L"f", parameters));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

// ---- Text for the command interpreter ----

struct EscapeCase {
    const char* name;
    const wchar_t* lineSoFar;
    const wchar_t* text;
    bool ok;
    const wchar_t* expected;  // the whole line afterwards
};
KICKOFF_CASE_NAME(EscapeCase, name)

class CommandInterpreterTextTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(CommandInterpreterTextTest, EscapesWhatTheInterpreterWouldActOn)
{
    std::wstring line = GetParam().lineSoFar;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(AppendForCommandInterpreter(line, GetParam().text), GetParam().ok);
    EXPECT_EQ(line, GetParam().expected);
    if (!GetParam().ok) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CommandInterpreterTextTest,
    testing::Values(
        EscapeCase{"PlainText", L"\"a.bat\" ", L"user=7 token", true, L"\"a.bat\" user=7 token"},
        EscapeCase{"Empty", L"\"a.bat\" ", L"", true, L"\"a.bat\" "},
        EscapeCase{"CommandSeparator", L"\"a.bat\" ", L"x & echo hi", true, L"\"a.bat\" x ^& echo hi"},
        EscapeCase{"EveryOperator", L"\"a.bat\" ", L"a|b<c>d^e(f)g!h&&i||j", true,
                   L"\"a.bat\" a^|b^<c^>d^^e^(f^)g^!h^&^&i^|^|j"},
        EscapeCase{"QuotedPartIsPlainAlready", L"\"a.bat\" ", L"x \"a & b\" y & z", true,
                   L"\"a.bat\" x \"a & b\" y ^& z"},
        EscapeCase{"LineEndsInsideQuotes", L"\"a.bat\" \"open ", L"& b\" & c", true, L"\"a.bat\" \"open & b\" ^& c"},
        EscapeCase{"EscapedQuoteInLineOpensNothing", L"\"a.bat\" ^\" ", L"& b", true, L"\"a.bat\" ^\" ^& b"},
        EscapeCase{"NonAscii", L"\"a.bat\" ", L"游戏 & é", true, L"\"a.bat\" 游戏 ^& é"},
        EscapeCase{"PercentIsRefused", L"\"a.bat\" ", L"50%TEMP%", false, L"\"a.bat\" "},
        EscapeCase{"PercentInQuotesIsRefused", L"\"a.bat\" ", L"\"%PATH%\"", false, L"\"a.bat\" "},
        EscapeCase{"LineFeedIsRefused", L"\"a.bat\" ", L"a\nb", false, L"\"a.bat\" "},
        EscapeCase{"CarriageReturnIsRefused", L"\"a.bat\" ", L"a\rb", false, L"\"a.bat\" "}));

}  // namespace
