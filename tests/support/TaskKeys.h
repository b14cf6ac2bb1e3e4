#pragma once
// Reads one task section the way the factory hands it to a task type's Make.

#include "LaunchArguments.h"
#include "TestFiles.h"
#include "tasks/model/SectionReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kickoff::test {

// Writes a gconfig.ini (UTF-16) holding the section, followed by another section with a
// key of the same name, and builds the task through T::Make for the test program's folder.
template <typename T>
std::shared_ptr<T> MakeFromSection(const std::wstring& ini, std::int32_t id, const std::wstring& section,
                                   const std::wstring& body)
{
    WriteUtf16(ini, L"[" + section + L"]\r\n" + body + L"[other_1]\r\nsrc=elsewhere\r\n");
    auto typed = std::dynamic_pointer_cast<T>(T::Make(id, SectionReader(ini, section), TaskInputs{ProgramGame()}));
    EXPECT_NE(typed, nullptr) << "no task for " << Narrow(section);
    return typed;
}

// Fixture of the tests of the keys a task type reads: a gconfig.ini in a temporary folder.
class TaskKeysTest : public testing::Test {
protected:
    template <typename T>
    std::shared_ptr<T> Make(std::int32_t id, const std::wstring& section, const std::wstring& body)
    {
        return MakeFromSection<T>(ini, id, section, body);
    }

    TempDir dir;
    std::wstring ini = dir / L"gconfig.ini";
};

}  // namespace kickoff::test
