#include "tasks/system/WaitTask.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>

using namespace kickoff;

namespace {

struct WaitCase {
    std::int32_t time;
    std::int64_t atLeastMs;
    std::int64_t belowMs;
};

// Names the case in test listings.
void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.time << " ms";
}

class WaitTaskTest : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitTaskTest, PausesForItsTimeAndLeavesTheFlagAlone)
{
    WaitTask task(1, L"wait_1", {GetParam().time});
    std::int32_t flag = 1;
    const auto begin = std::chrono::steady_clock::now();
    task.Run(&flag);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(elapsed, GetParam().atLeastMs);
    EXPECT_LT(elapsed, GetParam().belowMs);
    EXPECT_EQ(flag, 1);
    task.Run(nullptr);  // on a thread of its own there is no flag
}

INSTANTIATE_TEST_SUITE_P(Times, WaitTaskTest,
                         testing::Values(WaitCase{300, 300, 5000}, WaitCase{0, 0, 200}, WaitCase{-5, 0, 200}));

}  // namespace
