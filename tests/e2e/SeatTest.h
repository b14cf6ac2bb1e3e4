#pragma once
// A café seat with the client's menu process running, for tests whose tasks must run.

#include "CafeClient.h"
#include "KickoffRun.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kickoff::test {

class SeatTest : public testing::Test {
protected:
    void SetUp() override { client.StartMenuProcess(L"seatmenu64.exe"); }

    // Runs the game and checks that the run ended by itself with exit code 0.
    RunResult Run(const RunOptions& options = {})
    {
        RunResult run = RunProgram(game.exePath(), options);
        EXPECT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
        return run;
    }

    static std::vector<std::wstring> Texts(const RunResult& run)
    {
        std::vector<std::wstring> texts;
        for (const MessageBoxSeen& box : run.boxes) {
            texts.push_back(box.text);
        }
        return texts;
    }

    CafeClient client;
    GameFolder game;
};

}  // namespace kickoff::test
