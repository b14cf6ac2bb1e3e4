/*
 * Checks the Logger by writing real files and reading them back: the form of a line, the cut of
 * long ones, the escaping of control characters, whole lines from several threads, and what
 * happens to a file, folder or link already at the log's name. There is one Logger shared by all
 * tests, so the fixture opens it on a file in its own temporary folder and closes it afterwards,
 * while tests without the fixture close what they open. A log is closed before it is read back.
 */
#include "base/Logger.h"

#include "CaseNames.h"
#include "FileTrees.h"
#include "TestFiles.h"
#include "base/WholeFile.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

using namespace kickoff;
using namespace kickoff::test;

namespace {

std::wstring Repeated(const std::wstring& piece, std::size_t times)
{
    std::wstring text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// TearDown runs before the members are destroyed, so the log file is closed by the time its folder
// goes. Many tests have closed the log already, so closing twice has to be harmless.
class LoggerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Logger::Instance().OpenFile(path)); }
    void TearDown() override { Logger::Instance().Close(); }

    LogContents Read() { return ReadLog(path); }

    // Must stay above path, which is built from it: members are initialized in the order they are
    // declared.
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
    // Levels without a tag of their own, 7 and 0 here, still write their line, just without a tag.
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
    // The entries of lines come without the time stamp, so the stamp is checked on the raw form of
    // the first one.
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
    // A second line shows that the cut one kept its own line end; without it the two would be read
    // as one.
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
    // Opened again with no Close in between, so OpenFile has to let go of the file it holds and
    // start the same name empty instead of appending.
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
        // The thread number is copied because the loop changes it while threads run. The padding
        // can be shared by reference, since the threads are joined before it ends.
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
    // Holds for each thread the line number expected next. Threads may interleave freely, but each
    // one's numbers must run 0, 1, 2 and so on; with 8 * 300 = 2400 lines in all, none can then be
    // lost or doubled.
    std::vector<int> next(kThreads, 0);
    // Tied to the constants above: one digit is enough for 8 threads, and the run of p must be as
    // long as the padding.
    const std::wregex shape(LR"(\[Info\] thread (\d) line (\d+) p{400})");
    for (const std::wstring& line : contents.lines) {
        std::wsmatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << Narrow(line.substr(0, 80));
        const int thread = std::stoi(match[1].str());
        EXPECT_EQ(std::stoi(match[2].str()), next[thread]++);  // each thread's lines in order
    }
}

// Values from outside (a setting, a key, a document's text) cannot start a line of their own:
// their control characters are shown escaped, in the file and in what the checker collects.
struct ValueCase {
    // The text as handed to Print, and below it how it must appear in the output.
    std::wstring value;
    std::wstring shown;
};
KICKOFF_CASE_NAME(ValueCase, value)

class LoggedValueTest : public LoggerTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(LoggedValueTest, ControlCharactersAreShownEscapedOnOneLine)
{
    Logger& log = Logger::Instance();
    log.Print(Warning, L"StatHost Invalid: %s", GetParam().value.c_str());
    std::vector<std::wstring> collected;
    // The same message is printed once to the file and once to the sink. The file is later
    // expected to hold a single line, so a sink takes messages instead of the file.
    const Logger::Sink previous =
        log.SetSink([&](std::int32_t, const std::wstring& text) { collected.push_back(text); });
    log.Print(Warning, L"StatHost Invalid: %s", GetParam().value.c_str());
    // Put back before the list it fills goes out of scope, as the sink holds a reference to it.
    log.SetSink(previous);
    log.Close();

    const LogContents contents = Read();
    EXPECT_TRUE(contents.crlfOnly);
    EXPECT_EQ(contents.lines, std::vector<std::wstring>{L"[Warning] StatHost Invalid: " + GetParam().shown});
    // The sink gets the text without the level tag, since the level is passed to it as a number.
    EXPECT_EQ(collected, std::vector<std::wstring>{L"StatHost Invalid: " + GetParam().shown});
}

// Line breaks and tabs get their short forms, other control characters two upper-case hex digits
// (0x1B becomes \x1B), and the Unicode line and paragraph separators four. A backslash is not
// doubled, so the output cannot be turned back: a typed \n and a real line break look alike.
INSTANTIATE_TEST_SUITE_P(
    Values, LoggedValueTest,
    testing::Values(ValueCase{L"127.0.0.1:80\r\nX-Injected: 1", L"127.0.0.1:80\\r\\nX-Injected: 1"},
                    ValueCase{L"a\nb\rc\td", L"a\\nb\\rc\\td"},
                    ValueCase{L"\x01\x1b[2J\x1f", L"\\x01\\x1B[2J\\x1F"},
                    ValueCase{L"del\x7f nel\x85 c1\x9f", L"del\\x7F nel\\x85 c1\\x9F"},
                    ValueCase{L"line\u2028paragraph\u2029", L"line\\u2028paragraph\\u2029"},
                    // Ordinary values are kept as they are, backslashes included.
                    ValueCase{L"C:\\new\\x.txt", L"C:\\new\\x.txt"},
                    ValueCase{L"\u6e38\u620f \u00e9\u00a0\u3000", L"\u6e38\u620f \u00e9\u00a0\u3000"}));

TEST_F(LoggerTest, EscapesThatDoNotFitAreLeftOutWhole)
{
    const std::wstring breaks(5000, L'\n');
    Logger::Instance().Print(Info, L"%s", breaks.c_str());
    Logger::Instance().Close();

    const LogContents contents = Read();
    ASSERT_EQ(contents.rawLines.size(), 1u);
    EXPECT_TRUE(contents.crlfOnly);
    // "HH:MM:SS [Info] " (16 characters), then as many whole "\n" as fit before the CR LF.
    const std::size_t escapes = (Logger::kLineChars - 3 - 16) / 2;
    // With 8189 characters to a line, 8189 - 16 = 8173 are left, which is 4086 escapes and one
    // character over. A lone backslash would fit there, and this check fails if one is written.
    EXPECT_EQ(contents.rawLines[0].substr(16), Repeated(L"\\n", escapes));
}

// The log is a new file at every run: a name that shares its file with another name gets a
// file of its own, and a folder or link of that name gets no log.
TEST(LoggerFile, AHardLinkNameIsReplacedAndTheOtherNameKeepsItsBytes)
{
    TempDir dir;
    const std::wstring other = dir / L"settings.ini";
    const std::wstring path = dir / L"Kickoff64.log";
    WriteBytes(other, "[game]\r\nkeep=1\r\n");
    // Both names now lead to one file, so emptying the log's name in place would wipe the settings
    // as well.
    ASSERT_TRUE(CreateHardLinkW(path.c_str(), other.c_str(), nullptr));
    Logger& log = Logger::Instance();
    ASSERT_TRUE(log.OpenFile(path));
    log.Print(Info, L"Kickoff Begin");
    log.Close();
    EXPECT_EQ(ReadBytes(other), "[game]\r\nkeep=1\r\n");
    EXPECT_EQ(ReadLog(path).lines, std::vector<std::wstring>{L"[Info] Kickoff Begin"});
    EXPECT_NE(FileIdentity(path), FileIdentity(other));
    // No helper file may be left behind at the name FreshNameBeside gives for this log.
    EXPECT_FALSE(FileExists(FreshNameBeside(path)));
}

TEST(LoggerFile, AFolderOrLinkNameGetsNoLog)
{
    TempDir dir;
    TempDir target;
    const std::wstring folder = dir / L"folder.log";
    const std::wstring link = dir / L"link.log";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    WriteBytes(target / L"kept.txt", "kept");
    const UnixFolderLink made(link, target.path());
    // Skipping ends the whole test, so without the link the plain folder is not tried either.
    if (!made.made()) {
        GTEST_SKIP() << "no folder link without Wine";
    }
    Logger& log = Logger::Instance();
    for (const std::wstring& path : {folder, link}) {
        EXPECT_FALSE(log.OpenFile(path)) << Narrow(path);
        EXPECT_FALSE(log.IsOpen());
        // With no file open this must do nothing; the checks after the loop show that the folder
        // is still a folder and the link's target keeps its content.
        log.Print(Info, L"nowhere");
        EXPECT_FALSE(FileExists(FreshNameBeside(path)));
    }
    EXPECT_EQ(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(ReadBytes(target / L"kept.txt"), "kept");
}

// Runs without the fixture, so the log is opened and closed here by hand, and the late message is
// an error to show that a high level gets no exception.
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
