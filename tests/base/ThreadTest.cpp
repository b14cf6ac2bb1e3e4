/*
 * Runs bodies through StartThread and checks what is left once the thread has ended. Each test
 * waits on the returned handle before it looks at results, since the wait is what orders the
 * thread's writes and log lines before the test's reads. A captured shared_ptr serves as a probe:
 * its use count falls back to 1 only when the thread's copy of the body is destroyed.
 */
#include "base/Thread.h"

#include "LoggedTest.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <stdexcept>

using namespace kickoff;
using namespace kickoff::test;

namespace {

class StartThreadTest : public LoggedTest {};

TEST_F(StartThreadTest, RunsTheBodyOnAThreadOfItsOwnAndFreesWhatItCaptured)
{
    auto captured = std::make_shared<int>(7);
    DWORD bodyThread = 0;
    int seen = 0;
    UniqueHandle thread = StartThread(L"Unit Test", [captured, &bodyThread, &seen] {
        bodyThread = GetCurrentThreadId();
        seen = *captured;
    });
    ASSERT_TRUE(thread.valid());
    ASSERT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(seen, 7);
    EXPECT_NE(bodyThread, 0u);
    EXPECT_NE(bodyThread, GetCurrentThreadId());
    EXPECT_EQ(captured.use_count(), 1);  // the thread's copy is gone with the body
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(StartThreadTest, AnExceptionIsCaughtOnTheThreadAndLoggedOnce)
{
    auto captured = std::make_shared<int>(0);
    UniqueHandle thread = StartThread(L"Unit Test", [captured] { throw std::runtime_error("boom"); });
    ASSERT_TRUE(thread.valid());
    ASSERT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
    // Starts as a value other than 0, so a failed query cannot pass for a normal end.
    DWORD exitCode = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeThread(thread.get(), &exitCode));
    EXPECT_EQ(exitCode, 0u);  // the thread ended normally, the process goes on
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Error] Unit Test Failed With An Exception"});
}

TEST_F(StartThreadTest, ExceptionsOfAnyTypeAreCaught)
{
    // An int does not derive from std::exception, so a handler for that type alone would miss it
    // and the process would end.
    UniqueHandle thread = StartThread(L"Prerequisite Check", [] { throw 3; });
    ASSERT_TRUE(thread.valid());
    ASSERT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Error] Prerequisite Check Failed With An Exception"});
}

}  // namespace
