#pragma once
// Whole milliseconds since a moment of the run: what the log's timing lines report ("file_6
// Took 412 ms"), so that an operator sees which task, install or wait delays a game.

#include <chrono>
#include <cstdint>
#include <limits>

namespace kickoff {

class Stopwatch {
public:
    Stopwatch() noexcept : start_(Clock::now()) {}

    // Milliseconds since construction, rounded down; a run of more than 49 days reads as the
    // largest value the log's %u prints.
    [[nodiscard]] std::uint32_t ElapsedMs() const noexcept
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
        if (elapsed <= 0) {
            return 0;
        }
        constexpr auto kMost = std::numeric_limits<std::uint32_t>::max();
        return static_cast<std::uint64_t>(elapsed) > kMost ? kMost : static_cast<std::uint32_t>(elapsed);
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_;
};

}  // namespace kickoff
