#pragma once
// Process-wide values of one launch. Written by the main thread before any task runs and
// only read afterwards, so tasks read them without a lock.

#include "base/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kickoff {

struct LaunchContext {
    // Buffer sizes of the two option texts, terminator included.
    static constexpr std::size_t kBrightadPosChars = 260;
    static constexpr std::size_t kTransmitChars = 2600;

    std::uint32_t mainThreadId = 0;
    // "--bapos" as typed, one blank and its value; empty when the option is absent.
    char brightadPosText[kBrightadPosChars] = {};
    // The bytes decoded from --transmit, up to the first zero byte; empty when absent.
    char transmitText[kTransmitChars] = {};
    // Owned by the run sequence; filled by LoadTask.
    std::shared_ptr<IdList> brightadPosIds;
    std::shared_ptr<IdList> transmitIds;
    std::int32_t gid = 0;
    std::int32_t clickReport = 0;
};

LaunchContext& GetLaunchContext() noexcept;

// The folder of the running program with a trailing backslash (empty if the module path
// cannot be read). Computed once.
const std::wstring& ExeDir();
// Makes ExeDir() give `dir` (with a trailing backslash) from now on: the configuration
// checker explains a game as the launcher in that game's folder would see it. Called before
// any other thread starts.
void SetExeDir(const std::wstring& dir);

// Reads --bapos and --transmit from the C runtime's argument vector into the context.
// A value that does not fit its buffer is rejected (the earlier value stays) and logged:
// a cut ad position or transmit text would hand the game a wrong argument.
void ReadCommandLine(int argc, char** argv, LaunchContext& context);

}  // namespace kickoff
