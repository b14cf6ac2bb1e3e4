#pragma once
// The archive host's main sequence: one test or extract run served through the parent's
// block, then the process ends (always with exit code 0; the outcome is the final state).

#include <string>

namespace archost {

// The mapping's name: everything after the program's own name and the blanks behind it,
// unchanged (no quotes removed, no further arguments). False for an empty name and for one
// longer than 2047 characters, which no mapping can have and which cut would name another.
[[nodiscard]] bool MappingNameFromCommandLine(const wchar_t* commandLine, std::wstring& name);

void RunHost(const wchar_t* commandLine) noexcept;

}  // namespace archost
