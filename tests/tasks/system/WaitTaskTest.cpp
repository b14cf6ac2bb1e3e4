/*
 * Runs a wait task directly and times it with a steady clock, checking that it lasts at least its
 * time, stays below a generous limit and returns Next::Go.
 */
#include "tasks/system/WaitTask.h"

#include "CaseNames.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace kickoff;

namespace {

struct WaitCase {
    std::int32_t time;
    std::int64_t atLeastMs;
    std::int64_t belowMs;
};

KICKOFF_CASE_NAME(WaitCase, time)

class WaitTaskTest : public testing::TestWithParam<WaitCase> {};

std::int64_t MillisecondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
}

TEST_P(WaitTaskTest, PausesForItsTimeAndLetsTheRunGoOn)
{
    WaitTask task(1, L"wait_1", {GetParam().time}, GameFolder());
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(task.Run(), Next::Go);
    EXPECT_GE(MillisecondsSince(begin), GetParam().atLeastMs);
    EXPECT_LT(MillisecondsSince(begin), GetParam().belowMs);
}

// The upper limits leave room for a busy machine. -5 must return promptly: as an unsigned
// millisecond count it would be about 49 days.
INSTANTIATE_TEST_SUITE_P(Times, WaitTaskTest,
                         testing::Values(WaitCase{300, 300, 5000}, WaitCase{0, 0, 200}, WaitCase{-5, 0, 200}));

}  // namespace
