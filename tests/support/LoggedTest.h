#pragma once
// Fixture for tests that check log lines: the launcher's log goes to a file in a temporary
// folder for the test's duration.

#include "TestFiles.h"
#include "base/Logger.h"

#include <gtest/gtest.h>

namespace kickoff::test {

class LoggedTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Logger::Instance().OpenFile(logPath)); }
    void TearDown() override { Logger::Instance().Close(); }

    // Closes the log and returns its lines without their time stamps.
    std::vector<std::wstring> LogLines()
    {
        Logger::Instance().Close();
        return ReadLog(logPath).lines;
    }

    TempDir dir;
    std::wstring logPath = dir / L"test.log";
};

}  // namespace kickoff::test
