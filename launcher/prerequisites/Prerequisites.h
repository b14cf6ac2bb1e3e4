#pragma once

#include <string>

namespace kickoff {

// The record handed to the prerequisite thread: the thread's body owns it (base/Thread.h).
struct PrerequisiteJob {
    std::wstring dir;  // the program's folder, with a trailing backslash
};

// Checks the game's runtime packages (runtime_N sections of gconfig.ini below dir) and
// installs the missing ones. Runs on the prerequisite thread.
void RunPrerequisites(const std::wstring& dir);

}  // namespace kickoff
