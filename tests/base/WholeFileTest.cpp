/*
 * Exercises ReadWholeFile and WriteWholeFile on real files in a temporary folder that each test
 * makes for itself. Failures are judged by the return value, by the Win32 last error and by what
 * is left untouched: the caller's string on a read, the file on a write. The last error is read
 * straight after the failing call, because a later API call may overwrite it.
 */
#include "base/WholeFile.h"

#include "TestFiles.h"
#include "base/Handles.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

TEST(WholeFile, MissingFileFailsAndLeavesOutputAlone)
{
    TempDir dir;
    std::string bytes = "keep";
    EXPECT_FALSE(ReadWholeFile(dir / L"absent.json", bytes));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(bytes, "keep");
}

TEST(WholeFile, ReadsEveryByteAsItIs)
{
    TempDir dir;
    // Counted as 3 + 7 + 2 + 1 + 1 = 14 bytes; the explicit length keeps the zero and the byte
    // after it.
    const std::string raw("\xEF\xBB\xBF{\"a\":1}\r\n\0\xFF", 14);
    WriteBytes(dir / L"游戏.json", raw);
    std::string bytes = "old content";
    ASSERT_TRUE(ReadWholeFile(dir / L"游戏.json", bytes));
    EXPECT_EQ(bytes, raw);

    WriteBytes(dir / L"empty", "");
    // An empty file is a success that clears the string, unlike a missing file.
    ASSERT_TRUE(ReadWholeFile(dir / L"empty", bytes));
    EXPECT_EQ(bytes, "");
}

TEST(WholeFile, WriteReplacesTheWholeContent)
{
    TempDir dir;
    const std::wstring path = dir / L"doc.xml";
    // Far longer than the new text, so a write that did not truncate would leave 4996 old bytes
    // behind.
    WriteBytes(path, std::string(5000, 'x'));
    const std::string text = "<a/>";
    ASSERT_TRUE(WriteWholeFile(path, text.data(), static_cast<std::int32_t>(text.size())));
    EXPECT_EQ(ReadBytes(path), text);

    ASSERT_TRUE(WriteWholeFile(dir / L"new.xml", text.data(), 0));
    EXPECT_TRUE(FileExists(dir / L"new.xml"));
    EXPECT_EQ(ReadBytes(dir / L"new.xml"), "");
}

TEST(WholeFile, WriteToFileLockedByAnotherProgramFailsWithReason)
{
    TempDir dir;
    const std::wstring path = dir / L"locked.ini";
    WriteBytes(path, "before");
    // A game holding its file open without sharing.
    UniqueFile holder(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.valid());
    std::string bytes = "unchanged";
    EXPECT_FALSE(WriteWholeFile(path, "after", 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, "unchanged");
    // Share mode 0 keeps others from opening the file, so the handle must be closed before the
    // content can be read back.
    holder.reset();
    EXPECT_EQ(ReadBytes(path), "before");
}

TEST(WholeFile, WriteIntoMissingFolderFails)
{
    TempDir dir;
    EXPECT_FALSE(WriteWholeFile(dir / L"no\\such\\file", "x", 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
