// Entry of every test program. A crash must end the process with a code: under Xvfb a crash
// dialog would block the test for ever.
//
// The test run starts each program once for many cases (scripts/run-cases.py). For the runner
// the entry reads these variables, all optional (without them the program is plain GoogleTest),
// and takes them out of its environment:
// - KICKOFF_CASE_EVENTS: a file that receives one line per event, written through at once so
//   that it survives a crash or a kill: "plan NAME" for each case that is going to run (before
//   the first starts), "start NAME", and "end NAME passed|failed|skipped MS". The runner learns
//   from it which case was running when the program crashed or hung.
// - KICKOFF_CASE_LIST: a file of case names, one a line: only those cases run.
// - KICKOFF_CASE_REGEX: only the cases whose full name (Suite.Case; Prefix/Suite.Case/Name for
//   the rows of a table) contains a match of this regular expression (ECMAScript) run.
// - KICKOFF_CASE_EXCLUDE: leaves out the cases whose full name contains a match of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info != nullptr ? info->ExceptionRecord : nullptr;
    const DWORD code = record != nullptr ? record->ExceptionCode : 1;
    std::fprintf(stderr, "test program crashed: exception 0x%08lx at %p\n", code,
                 record != nullptr ? record->ExceptionAddress : nullptr);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Reads one of the runner's variables and takes it out of the environment, so that the programs
// the cases start do not see it.
std::string Variable(const char* name)
{
    char value[32768];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    SetEnvironmentVariableA(name, nullptr);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

std::string FullName(const testing::TestInfo& test)
{
    return std::string(test.test_suite_name()) + "." + test.name();
}

// Narrows the cases to run to the runner's list and expressions, through GoogleTest's filter.
void SelectCases()
{
    const std::string listFile = Variable("KICKOFF_CASE_LIST");
    const std::string include = Variable("KICKOFF_CASE_REGEX");
    const std::string exclude = Variable("KICKOFF_CASE_EXCLUDE");
    if (listFile.empty() && include.empty() && exclude.empty()) {
        return;
    }
    std::set<std::string> listed;
    if (!listFile.empty()) {
        std::ifstream in(listFile);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                listed.insert(line);
            }
        }
    }
    const std::regex includeRegex(include.empty() ? std::string(".") : include);
    const std::regex excludeRegex(exclude.empty() ? std::string("$^") : exclude);
    // Exact names, but a suite whose cases all run is named by "Suite.*": the filter stays short
    // enough to read where GoogleTest prints it.
    std::string filter;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        std::vector<std::string> chosen;
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const std::string name = FullName(*suite.GetTestInfo(t));
            if (!listFile.empty() && listed.count(name) == 0) {
                continue;
            }
            if (!std::regex_search(name, includeRegex) || (!exclude.empty() && std::regex_search(name, excludeRegex))) {
                continue;
            }
            chosen.push_back(name);
        }
        if (chosen.size() == static_cast<std::size_t>(suite.total_test_count()) && !chosen.empty()) {
            chosen.assign(1, std::string(suite.name()) + ".*");
        }
        for (const std::string& name : chosen) {
            filter += (filter.empty() ? "" : ":") + name;
        }
    }
    // An empty positive filter would mean every case: "-*" means none.
    GTEST_FLAG_SET(filter, filter.empty() ? std::string("-*") : filter);
}

// Writes the runner's events; each line goes to the file at once (no buffer of our own).
class CaseEvents : public testing::EmptyTestEventListener {
public:
    explicit CaseEvents(HANDLE file) : file_(file) {}
    ~CaseEvents() override { CloseHandle(file_); }

    void OnTestIterationStart(const testing::UnitTest& unit, int) override
    {
        std::string plan;
        for (int s = 0; s < unit.total_test_suite_count(); ++s) {
            const testing::TestSuite& suite = *unit.GetTestSuite(s);
            for (int t = 0; t < suite.total_test_count(); ++t) {
                const testing::TestInfo& test = *suite.GetTestInfo(t);
                if (test.should_run()) {
                    plan += "plan " + FullName(test) + "\n";
                }
            }
        }
        Write(plan + "planned\n");
    }

    void OnTestStart(const testing::TestInfo& test) override { Write("start " + FullName(test) + "\n"); }

    void OnTestEnd(const testing::TestInfo& test) override
    {
        const testing::TestResult& result = *test.result();
        const char* status = result.Skipped() ? "skipped" : result.Failed() ? "failed" : "passed";
        Write("end " + FullName(test) + " " + status + " " + std::to_string(result.elapsed_time()) + "\n");
    }

private:
    void Write(const std::string& text)
    {
        DWORD written = 0;
        WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

    HANDLE file_;
};

void ReportEvents()
{
    const std::string path = Variable("KICKOFF_CASE_EVENTS");
    if (path.empty()) {
        return;
    }
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open the case events file %s (error %lu)\n", path.c_str(), GetLastError());
        std::fflush(stderr);
        ExitProcess(3);
    }
    testing::UnitTest::GetInstance()->listeners().Append(new CaseEvents(file));
}

}  // namespace

int main(int argc, char** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndOnCrash);
    testing::InitGoogleTest(&argc, argv);
    try {
        SelectCases();
    } catch (const std::regex_error& error) {
        std::fprintf(stderr, "KICKOFF_CASE_REGEX or KICKOFF_CASE_EXCLUDE: %s\n", error.what());
        return 2;
    }
    ReportEvents();
    return RUN_ALL_TESTS();
}
