// The link task: configuration errors end it before anything starts; a hard link is made
// (this Wine makes no junctions or symbolic links from Windows code), with its folder chain
// created first, and an existing path is left as it was.
#include "tasks/system/CreateLinkTask.h"

#include "CaseNames.h"
#include "LaunchArguments.h"
#include "LoggedTest.h"
#include "StartedPrograms.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

class CreateLinkTaskTest : public LoggedTest {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(WaitForChildProcesses(GetCurrentProcessId(), L"cmd.exe"));
        LoggedTest::TearDown();
    }

    void Run(CreateLinkTask::Settings settings)
    {
        CreateLinkTask task(1, L"link_1", std::move(settings), ProgramGame());
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(task.Run(), Next::Go);
    }

    std::wstring source = dir / L"data.txt";
};

struct RefusedCase {
    const char* name;
    std::int32_t linkType;
    const wchar_t* src;  // "<source>" for an existing file
    const wchar_t* dst;  // below the test folder unless empty
    const wchar_t* line;  // "<dir>" stands for the test folder
};
KICKOFF_CASE_NAME(RefusedCase, name)

class CreateLinkRefusedTest : public CreateLinkTaskTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(CreateLinkRefusedTest, EndsWithOneLineAndStartsNothing)
{
    const RefusedCase& c = GetParam();
    WriteBytes(source, "data");
    const std::wstring src = std::wstring(c.src) == L"<source>" ? source : std::wstring(c.src);
    const std::wstring dst = *c.dst == L'\0' ? std::wstring() : dir / c.dst;
    Run({.src = src, .dst = dst, .linkType = c.linkType});

    std::wstring line = c.line;
    if (const std::size_t pos = line.find(L"<dir>"); pos != std::wstring::npos) {
        line.replace(pos, 5, dir.path());
    }
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{line}));
    EXPECT_TRUE(ChildProcessIds(GetCurrentProcessId(), L"cmd.exe").empty());
    if (!dst.empty()) {
        EXPECT_FALSE(FileExists(dst));
        EXPECT_FALSE(FileExists(dir / L"sub"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CreateLinkRefusedTest,
    testing::Values(RefusedCase{"TypeZero", 0, L"<source>", L"sub\\link.txt", L"[Error] link_1 Unknown Link Type: 0"},
                    RefusedCase{"TypeFour", 4, L"<source>", L"sub\\link.txt", L"[Error] link_1 Unknown Link Type: 4"},
                    RefusedCase{"TypeCheckedFirst", -1, L"", L"", L"[Error] link_1 Unknown Link Type: -1"},
                    RefusedCase{"EmptySource", 3, L"", L"sub\\link.txt", L"[Error] link_1 Src Or Dst Is Empty"},
                    RefusedCase{"EmptyDestination", 3, L"<source>", L"", L"[Error] link_1 Src Or Dst Is Empty"},
                    RefusedCase{"MissingSource", 3, L"C:\\kickoff-missing\\data.txt", L"sub\\link.txt",
                                L"[Error] link_1 File Not Exist: C:\\kickoff-missing\\data.txt"}));

TEST_F(CreateLinkTaskTest, HardLinkAfterItsMissingFolderChain)
{
    WriteBytes(source, "shared");
    const std::wstring folder = dir / L"a\\b\\c\\";
    const std::wstring link = folder + L"link.txt";
    Run({.src = source, .dst = dir.path() + L"a/b//c/link.txt", .linkType = 3});

    // The polling has seen the link before the task returned.
    ASSERT_TRUE(FileExists(link));
    EXPECT_EQ(FileIdentity(link), FileIdentity(source));
    WriteBytes(link, "changed through the link");
    EXPECT_EQ(ReadBytes(source), "changed through the link");
    const std::vector<std::wstring> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    const std::wstring created = L"[Info] link_1 CreateDirectorys Success: " + folder + L", Error=";
    EXPECT_EQ(lines[0].substr(0, created.size()), created);
    EXPECT_EQ(lines[1], L"[Info] link_1 Create Success, Error=0");
}

TEST_F(CreateLinkTaskTest, ExistingDestinationIsLeftAsItWas)
{
    WriteBytes(source, "source");
    const std::wstring existing = dir / L"existing.txt";
    WriteBytes(existing, "mine");
    Run({.src = source, .dst = existing, .linkType = 3});
    ASSERT_TRUE(WaitForChildProcesses(GetCurrentProcessId(), L"cmd.exe"));

    EXPECT_EQ(ReadBytes(existing), "mine");
    EXPECT_NE(FileIdentity(existing), FileIdentity(source));
    // The folder is there: no CreateDirectorys line; the start of mklink is all "Success" says.
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] link_1 Create Success, Error=0"}));
}

TEST_F(CreateLinkTaskTest, PollingForALinkThatNeverAppearsEndsAfterASecond)
{
    // A hard link to a folder is refused by mklink: nothing ever appears at the destination.
    const std::wstring folder = dir / L"data";
    CreateDirectoryW(folder.c_str(), nullptr);
    const DWORD begin = GetTickCount();
    Run({.src = folder, .dst = dir / L"link", .linkType = 3});
    const DWORD elapsed = GetTickCount() - begin;
    EXPECT_GE(elapsed, 1000u);
    EXPECT_LT(elapsed, 10000u);
    EXPECT_FALSE(FileExists(dir / L"link"));
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] link_1 Create Success, Error=0"}));
}

}  // namespace
