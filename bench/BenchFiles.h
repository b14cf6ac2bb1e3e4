#pragma once
// Arguments and files shared by the benchmarks.

#include "base/WholeFile.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kickoff::bench {

// The rounds the first argument asks for (at least 1), or `fallback` without one.
inline int RoundsArgument(int argc, char** argv, int fallback)
{
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

// A file named `name` in the temp folder.
inline std::wstring TempFilePath(const wchar_t* name)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + name;
}

// Writes the bytes, or ends the benchmark: a run on a file that was not written measures
// nothing.
inline void WriteOrExit(const std::wstring& path, const std::string& bytes)
{
    if (!WriteWholeFile(path, bytes.data(), static_cast<std::int32_t>(bytes.size()))) {
        std::fprintf(stderr, "cannot write %ls\n", path.c_str());
        std::exit(1);
    }
}

}  // namespace kickoff::bench
