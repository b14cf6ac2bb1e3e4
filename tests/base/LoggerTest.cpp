#include "base/Logger.h"

#include "CaseNames.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

using namespace kickoff;
using namespace kickoff::test;

namespace {

class LoggerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Logger::Instance().OpenFile(path)); }
    void TearDown() override { Logger::Instance().Close(); }

    LogContents Read() { return ReadLog(path); }

    TempDir dir;
    std::wstring path = dir / L"test.log";
};

TEST_F(LoggerTest, WritesLevelTagsAfterTimeStampWithBomAndCrLf)
{
    Logger& log = Logger::Instance();
    log.Print(Debug, L"d %d", 1);
    log.Print(Info, L"i %s", L"two");
    log.Print(Warning, L"w %u", 3u);
    log.Print(Error, L"e");
    log.Print(7, L"no tag");
    log.Print(0, L"zero");
    log.Close();

    const LogContents contents = Read();
    ASSERT_TRUE(contents.exists);
    EXPECT_TRUE(contents.hasBom);
    EXPECT_TRUE(contents.crlfOnly);
    ASSERT_EQ(contents.lines.size(), 6u);
    EXPECT_EQ(contents.lines[0], L"[Debug] d 1");
    EXPECT_EQ(contents.lines[1], L"[Info] i two");
    EXPECT_EQ(contents.lines[2], L"[Warning] w 3");
    EXPECT_EQ(contents.lines[3], L"[Error] e");
    EXPECT_EQ(contents.lines[4], L"no tag");
    EXPECT_EQ(contents.lines[5], L"zero");
    const std::wregex stamp(LR"(\d\d:\d\d:\d\d \[Debug\] d 1)");
    EXPECT_TRUE(std::regex_match(contents.rawLines[0], stamp)) << Narrow(contents.rawLines[0]);
}

TEST_F(LoggerTest, NonAsciiTextIsKept)
{
    Logger::Instance().Print(Info, L"%s Success", L"游戏 \u00e9t\u00e9");
    Logger::Instance().Close();
    EXPECT_EQ(Read().lines, std::vector<std::wstring>{L"[Info] 游戏 \u00e9t\u00e9 Success"});
}

TEST_F(LoggerTest, OverlongLineIsCutToTheBuffer)
{
    const std::wstring huge(20000, L'x');
    Logger::Instance().Print(Info, L"%s", huge.c_str());
    Logger::Instance().Print(Info, L"after");
    Logger::Instance().Close();

    const LogContents contents = Read();
    ASSERT_EQ(contents.rawLines.size(), 2u);
    EXPECT_TRUE(contents.crlfOnly);
    // 8189 characters before the CR LF: time stamp, tag and as much of the message as fits.
    EXPECT_EQ(contents.rawLines[0].size(), Logger::kLineChars - 3);
    EXPECT_EQ(contents.lines[1], L"[Info] after");
}

TEST_F(LoggerTest, PrintAfterCloseWritesNothing)
{
    Logger::Instance().Print(Info, L"before");
    Logger::Instance().Close();
    Logger::Instance().Print(Info, L"after");
    EXPECT_FALSE(Logger::Instance().IsOpen());
    EXPECT_EQ(Read().lines, std::vector<std::wstring>{L"[Info] before"});
}

TEST_F(LoggerTest, ReopeningReplacesTheFile)
{
    Logger::Instance().Print(Info, L"first run");
    ASSERT_TRUE(Logger::Instance().OpenFile(path));
    Logger::Instance().Print(Info, L"second run");
    Logger::Instance().Close();
    EXPECT_EQ(Read().lines, std::vector<std::wstring>{L"[Info] second run"});
}

TEST_F(LoggerTest, ConcurrentThreadsWriteWholeLines)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    // Long lines make a torn write likely to show if lines were not written whole.
    const std::wstring padding(400, L'p');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &padding] {
            for (int i = 0; i < kLines; ++i) {
                Logger::Instance().Print(Info, L"thread %d line %d %s", t, i, padding.c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    Logger::Instance().Close();

    const LogContents contents = Read();
    EXPECT_TRUE(contents.crlfOnly);
    ASSERT_EQ(contents.lines.size(), static_cast<std::size_t>(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    const std::wregex shape(LR"(\[Info\] thread (\d) line (\d+) p{400})");
    for (const std::wstring& line : contents.lines) {
        std::wsmatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << Narrow(line.substr(0, 80));
        const int thread = std::stoi(match[1].str());
        EXPECT_EQ(std::stoi(match[2].str()), next[thread]++);  // each thread's lines in order
    }
}

TEST(LoggerClosed, PrintAfterCloseWritesNothing)
{
    TempDir dir;
    const std::wstring path = dir / L"closed.log";
    Logger& log = Logger::Instance();
    ASSERT_TRUE(log.OpenFile(path));
    log.Print(Info, L"before");
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    log.Print(Error, L"%s", L"nowhere");  // no file: returns without writing or failing
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(ReadLog(path).lines, std::vector<std::wstring>{L"[Info] before"});
}

}  // namespace
