#pragma once
// Runs the real KickoffCheck.exe (built beside the test programs) as an operator would.

#include "KickoffRun.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

namespace kickoff::test {

struct CheckRun {
    DWORD exitCode = 0;
    std::string output;
    std::vector<MessageBoxSeen> boxes;
};

inline CheckRun RunCheck(const std::vector<std::wstring>& arguments)
{
    CheckRun run;
    RunOptions options;
    options.arguments = arguments;
    options.output = &run.output;
    options.timeout = std::chrono::milliseconds(60000);
    const RunResult result = RunProgram(ProgramDir() + L"KickoffCheck.exe", options);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut) << run.output;
    run.exitCode = result.exitCode;
    run.boxes = result.boxes;
    return run;
}

// The run's output read as JSON into `root`; false (the reader's complaint reported as a
// failure) when it is none.
[[nodiscard]] inline bool ParseJsonOutput(const CheckRun& run, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream stream(run.output);
    if (Json::parseFromStream(builder, stream, &root, &errors)) {
        return true;
    }
    ADD_FAILURE() << errors << run.output;
    return false;
}

}  // namespace kickoff::test
