#pragma once
// The inputs tasks are made with in a test: the test program's folder as the game's, and the
// launch arguments of the launcher's command line (--bapos, --transmit) with the run task ids
// of [main] that receive them.

#include "base/Types.h"
#include "tasks/model/Task.h"

#include <cstring>
#include <string>

namespace kickoff::test {

// The test program's folder, which relative paths of the tests' tasks are taken below.
inline GameFolder ProgramGame()
{
    return GameFolder::OfProgram();
}

// Texts as the command line reading stores them: ANSI, "--bapos <value>" and the decoded
// transmit bytes. They must fit the launch context's buffers.
inline TaskInputs LaunchInputs(const std::string& brightadPos, IdList brightadPosIds, const std::string& transmit,
                               IdList transmitIds)
{
    TaskInputs inputs{ProgramGame(), {}, std::move(brightadPosIds), std::move(transmitIds)};
    const auto store = [](char* buffer, std::size_t size, const std::string& text) {
        std::memcpy(buffer, text.data(), text.size() < size ? text.size() : size - 1);
    };
    store(inputs.launch.brightadPosText, sizeof(inputs.launch.brightadPosText), brightadPos);
    store(inputs.launch.transmitText, sizeof(inputs.launch.transmitText), transmit);
    return inputs;
}

}  // namespace kickoff::test
