#pragma once

#include "TestFiles.h"
#include "app/TaskConfig.h"

namespace kickoff::test {

// Writes a gconfig.ini (UTF-16) and reads it back as the launcher does.
inline TaskConfig WriteAndReadConfig(const std::wstring& ini, const std::wstring& text)
{
    WriteUtf16(ini, text);
    TaskConfig config;
    config.iniPath = ini;
    ReadTaskConfig(config);
    return config;
}

}  // namespace kickoff::test
