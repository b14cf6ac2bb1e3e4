#pragma once

namespace kickoff {

// The whole launch, from start-up to tear-down. Always returns 0.
int RunKickoff(int argc, char** argv);

}  // namespace kickoff
