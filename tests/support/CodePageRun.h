#pragma once
// Runs a test of this program again in a Wine process whose ANSI code page is 936 (Simplified
// Chinese), as on a seat set to Chinese.

#include <string>

namespace kickoff::test {

// Set in the environment of the run in code page 936: a test that finds itself there without
// it was not started by RunInChineseCodePage.
constexpr wchar_t kChineseRunVariable[] = L"KICKOFF_CHINESE_CODE_PAGE_RUN";

// Runs test `name` (its full gtest name) of this program in a Wine process of its own whose
// ANSI code page is 936. Wine takes the code page from the Unix locale of a process (LC_ALL),
// which no Windows environment variable reaches, so the process is started from the Unix
// side. Empty when the test ran there and passed, else what went wrong.
[[nodiscard]] std::string RunInChineseCodePage(const std::string& name);

// For a test that must run in code page 936: true when this process runs in it (the test goes
// on). Otherwise the running test is run there and its outcome added to this one's, and false
// (the test returns at once).
[[nodiscard]] bool InChineseCodePage();

}  // namespace kickoff::test
