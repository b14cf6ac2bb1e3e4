// The url task: an address opened with a given program, in that program's folder, or with
// the system's handler for the address.
#include "tasks/system/OpenUrlTask.h"

#include "LaunchArguments.h"
#include "LoggedTest.h"
#include "Recorder.h"
#include "StartedPrograms.h"
#include "base/Handles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

using namespace kickoff;
using namespace kickoff::test;

namespace {

using WineUnixFileName = char*(CDECL*)(const wchar_t*);

// The Unix path of a file under Wine; nothing on Windows itself.
std::optional<std::string> UnixPath(const std::wstring& path)
{
    // The export exists under Wine alone, so on Windows the lookup gives null and the function
    // answers nullopt. The detour through void* keeps compilers from warning about a cast between
    // unrelated function pointer types.
    const auto convert = reinterpret_cast<WineUnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) {
        return std::nullopt;
    }
    char* unix = convert(path.c_str());
    if (unix == nullptr) {
        return std::nullopt;
    }
    std::string result = unix;
    // Wine allocates the returned string on the process heap. It has to go back there, and not
    // before its characters are copied into result.
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// Wine opens web addresses with the first program of its WineBrowser setting, a Unix program:
// for one test that is a shell script appending each address it gets to a file. The setting
// is put back afterwards.
class BrowserStandIn {
public:
    static constexpr const wchar_t* kKey = L"Software\\Wine\\WineBrowser";

    // Each early return leaves active_ false, which tells the test to skip. How far the
    // constructor got also steers the destructor: without an open key there is nothing to put
    // back.
    explicit BrowserStandIn(const std::wstring& folder) : opened_(folder + L"opened.txt")
    {
        const std::wstring script = folder + L"browser.exe";  // Wine marks .exe files executable
        const std::optional<std::string> unixScript = UnixPath(script);
        const std::optional<std::string> unixOpened = UnixPath(opened_);
        if (!unixScript || !unixOpened) {
            return;
        }
        // With "$@" each argument the script gets becomes a line of its own, unsplit, and >> keeps
        // the lines of earlier starts.
        WriteBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + *unixOpened + "'\n");
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key_.put(), nullptr) !=
            ERROR_SUCCESS) {
            return;
        }
        wchar_t old[2048] = {};
        // One character of the buffer is withheld from the query: 4096 bytes less 2 leaves 4094.
        // The last element therefore stays zero and ends the string even if the stored value lacks
        // a terminator.
        DWORD bytes = sizeof(old) - sizeof(wchar_t);
        if (RegQueryValueExW(key_.get(), L"Browsers", nullptr, nullptr, reinterpret_cast<BYTE*>(old), &bytes) ==
            ERROR_SUCCESS) {
            saved_ = old;
        }
        const std::wstring value(unixScript->begin(), unixScript->end());
        // A REG_SZ size is in bytes and counts the terminator: a path of 10 characters is written
        // as 22 bytes.
        active_ = RegSetValueExW(key_.get(), L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    // An empty saved_ means no earlier value was read, so the value is deleted instead of
    // rewritten. The key is still open here, because members are destroyed after this body.
    ~BrowserStandIn()
    {
        if (!key_) {
            return;
        }
        if (saved_) {
            RegSetValueExW(key_.get(), L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_->c_str()),
                           static_cast<DWORD>((saved_->size() + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(key_.get(), L"Browsers");
        }
    }
    BrowserStandIn(const BrowserStandIn&) = delete;
    BrowserStandIn& operator=(const BrowserStandIn&) = delete;

    [[nodiscard]] bool active() const { return active_; }

    // The addresses opened so far, waiting up to a time for the first.
    std::string Opened(DWORD timeoutMs = 20000) const
    {
        const DWORD begin = GetTickCount();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms. If the file does not appear in time, the result is an empty string and the
        // comparison in the test fails.
        while (!FileExists(opened_) && GetTickCount() - begin < timeoutMs) {
            Sleep(20);
        }
        Sleep(100);  // the script may still be writing
        return FileExists(opened_) ? ReadBytes(opened_) : std::string();
    }

private:
    std::wstring opened_;
    UniqueKey key_;
    std::optional<std::wstring> saved_;
    bool active_ = false;
};

class OpenUrlTaskTest : public LoggedTest {
protected:
    void TearDown() override
    {
        // The started programs must be gone before the base class tears down, or they would run on
        // past their test.
        EXPECT_TRUE(WaitForChildProcesses(GetCurrentProcessId(), {L"browser app.exe", L"winebrowser.exe"}));
        LoggedTest::TearDown();
    }

    void Run(OpenUrlTask::Settings settings)
    {
        OpenUrlTask task(1, L"url_1", std::move(settings), ProgramGame());
        // The log lines end in the thread's last error, and the tests expect Error=0, so a code
        // left by earlier calls must not leak in.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(task.Run(), Next::Go);
    }

    std::wstring game = dir / L"game\\";
};

TEST_F(OpenUrlTaskTest, WithExeTheQuotedProgramOpensTheAddressInItsFolder)
{
    const std::wstring program = PlaceRecorder(game, L"browser app.exe");
    // The query marks and the %20 show that the address reaches the program unchanged, neither
    // decoded nor expanded like a variable.
    const std::wstring address = L"http://example.invalid/a?b=1&c=%20x";
    Run({.exe = program, .param = address});

    const std::vector<RecordedStart> starts = WaitForRecords(RecordFileOf(program), 1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].commandLine, L"\"" + program + L"\" " + address);
    // The working folder is reported without the trailing backslash that game carries, hence the
    // cut of one character.
    EXPECT_EQ(starts[0].currentDir, game.substr(0, game.size() - 1));
    EXPECT_EQ(starts[0].parentProcessId, GetCurrentProcessId());
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] url_1 OpenUrl Success, Error=0: \"" + program + L"\""}));
}

TEST_F(OpenUrlTaskTest, WithoutExeTheSystemsHandlerOpensTheAddress)
{
    BrowserStandIn browser(dir.path());
    if (!browser.active()) {
        GTEST_SKIP() << "no Wine browser setting to point at a stand-in";
    }
    Run({.exe = L"", .param = L"http://example.invalid/page?x=1"});
    // The newline comes from the script's printf. The exact match also proves that the address was
    // handed over once and as a single argument.
    EXPECT_EQ(browser.Opened(), "http://example.invalid/page?x=1\n");
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{L"[Info] url_1 OpenUrl Success, Error=0: http://example.invalid/page?x=1"}));
}

TEST_F(OpenUrlTaskTest, MissingProgramOpensNothing)
{
    // The program was not placed in the folder. The single error line shows that the task stopped
    // there and did not fall back to the system's handler, while Run still expects Next::Go.
    Run({.exe = game + L"browser.exe", .param = L"http://example.invalid/"});
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Error] url_1 File Not Exist: " + game + L"browser.exe"}));
}

}  // namespace
