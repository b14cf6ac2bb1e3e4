// Cases that misbehave on purpose, for the self-test of the case runner (scripts/run-cases.py,
// tests/runner/check_runner.py). Not a test program of the run: only the self-test starts it.
// KICKOFF_PROBE_DIR names a folder of the self-test's own, where the flaky case keeps a mark.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring ProbeFile(const wchar_t* name)
{
    wchar_t dir[MAX_PATH] = {};
    GetEnvironmentVariableW(L"KICKOFF_PROBE_DIR", dir, MAX_PATH);
    return std::wstring(dir) + L"\\" + name;
}

TEST(Probe, Passes) { SUCCEED(); }

TEST(Probe, Fails) { EXPECT_EQ(1, 2) << "fails on purpose"; }

// Fails on its first run and passes on its second (the mark stays in the probe folder).
TEST(Probe, PassesOnTheSecondTry)
{
    const std::wstring mark = ProbeFile(L"second-try.mark");
    const bool first = GetFileAttributesW(mark.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (first) {
        HANDLE file = CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    EXPECT_FALSE(first) << "fails on its first run on purpose";
}

TEST(Probe, Crashes)
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

TEST(Probe, PassesAfterTheCrash) { SUCCEED(); }

// Starts a program that would outlive it (a copy of this program, probe-child.exe, running the
// case below), then never ends: the runner stops both.
TEST(Probe, Hangs)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring child = ProbeFile(L"probe-child.exe");
    ASSERT_TRUE(CopyFileW(self, child.c_str(), FALSE));
    std::wstring command = L"\"" + child + L"\" --gtest_also_run_disabled_tests --gtest_filter=Probe.DISABLED_Sleeps";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(child.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    Sleep(INFINITE);
}

// Only as probe-child.exe, started by the case above.
TEST(Probe, DISABLED_Sleeps) { Sleep(600000); }

TEST(Probe, PassesAfterTheHang) { SUCCEED(); }

TEST(Probe, EndsItsProgram) { std::exit(0); }

TEST(Probe, PassesAfterTheEnd) { SUCCEED(); }

// The program ends in the tear-down of a suite, between two cases: the last case of the
// suite is the one reported.
class ProbeSuiteEnd : public testing::Test {
protected:
    static void TearDownTestSuite() { ExitProcess(7); }
};

TEST_F(ProbeSuiteEnd, PassesButItsSuiteEndsTheProgram) { SUCCEED(); }

TEST(ProbeLast, Passes) { SUCCEED(); }

}  // namespace
