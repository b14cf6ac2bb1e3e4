/*
 * Runs a single gtest case again in a child process and judges it by the XML report the child
 * writes. InChineseCodePage is the way in for a test: it either lets the test go on or hands the
 * test's own name to RunInChineseCodePage and records the outcome as an expectation. The marker
 * variable stops recursion, as a marked child with the wrong code page fails instead of starting
 * another child.
 */
#include "CodePageRun.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kickoff::test {

std::string RunInChineseCodePage(const std::string& name)
{
    using UnixSpawn = LONG(CDECL*)(char* const argv[], int wait);
    const auto spawn = reinterpret_cast<UnixSpawn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
    using UnixName = char*(CDECL*)(const wchar_t* path);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    // On Windows both exports are missing, so a test that needs the other code page fails there
    // with this text and is not skipped.
    if (spawn == nullptr || unixName == nullptr) {
        return "needs Wine to start a program in another code page";
    }
    wchar_t self[MAX_PATH] = {};
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) {
        return "no module name";
    }
    char* selfUnix = unixName(self);
    if (selfUnix == nullptr) {
        return "no Unix name for the program";
    }
    std::string exe = selfUnix;
    // Wine allocates the name on the process heap and leaves it to the caller to free, hence the
    // copy above.
    HeapFree(GetProcessHeap(), 0, selfUnix);
    TempDir dir;
    const std::wstring report = dir / L"report.xml";
    std::string env = "/usr/bin/env", locale = "LC_ALL=zh_CN.UTF-8", marker = Narrow(kChineseRunVariable) + "=1",
                wine = "/usr/lib/wine/wine64", filter = "--gtest_filter=" + name,
                output = "--gtest_output=xml:" + Narrow(report);
    // The case runner's variables reach a Unix child from the Unix environment, which the test
    // entry does not change: without them the child runs just this case and reports to no one.
    std::string unset = "-u", events = "KICKOFF_CASE_EVENTS", list = "KICKOFF_CASE_LIST",
                regex = "KICKOFF_CASE_REGEX", exclude = "KICKOFF_CASE_EXCLUDE";
    // Each -u takes the variable name after it out of the child's environment. The array points
    // into the strings above, which must outlive the call, and the null marks its end.
    char* argv[] = {env.data(),    unset.data(),   events.data(), unset.data(), list.data(),  unset.data(),
                    regex.data(),  unset.data(),   exclude.data(), locale.data(), marker.data(), wine.data(),
                    exe.data(),    filter.data(),  output.data(),  nullptr};
    (void)spawn(argv, 1);
    const std::string xml = ReadBytes(report);
    // gtest writes a report even when the filter matches nothing, so only a testcase element shows
    // that the case ran.
    if (xml.find("<testcase ") == std::string::npos) {
        return "the test did not run in code page 936:\n" + xml;
    }
    // A skipped case counts as a problem too, since it checked nothing.
    if (xml.find("<failure") != std::string::npos || xml.find("<skipped") != std::string::npos) {
        return "the test did not pass in code page 936 (its output is above):\n" + xml;
    }
    return {};
}

bool InChineseCodePage()
{
    if (GetACP() == 936) {
        return true;
    }
    // With no buffer the call returns the size needed, which is nonzero whenever the variable is
    // set, even to an empty value.
    if (GetEnvironmentVariableW(kChineseRunVariable, nullptr, 0) != 0) {
        ADD_FAILURE() << "LC_ALL=zh_CN.UTF-8 did not give code page 936 but " << GetACP();
        return false;
    }
    // gtest gives null here outside a running test, so this function may be called only from
    // within one.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string problem = RunInChineseCodePage(std::string(test->test_suite_name()) + "." + test->name());
    EXPECT_TRUE(problem.empty()) << problem;
    return false;
}

}  // namespace kickoff::test
