#pragma once
// The launcher's own command line: the two options it hands on to the game's run tasks.

#include <cstddef>

namespace kickoff {

struct LaunchContext {
    // Buffer sizes of the two option texts, terminator included.
    static constexpr std::size_t kBrightadPosChars = 260;
    static constexpr std::size_t kTransmitChars = 2600;

    // "--bapos" as typed, one blank and its value; empty when the option is absent.
    char brightadPosText[kBrightadPosChars] = {};
    // The bytes decoded from --transmit, up to the first zero byte; empty when absent.
    char transmitText[kTransmitChars] = {};
};

// Reads --bapos and --transmit from the C runtime's argument vector into the context.
// A value that does not fit its buffer is rejected (the earlier value stays) and logged:
// a cut ad position or transmit text would hand the game a wrong argument.
void ReadCommandLine(int argc, char** argv, LaunchContext& context);

}  // namespace kickoff
