/*
 * Checks how GameFolder turns a folder into the paths of the files below it, and how LogFileName
 * derives a log's name from a program's path. The two meet in OfProgram, which takes the running
 * program's folder as its root and whose LogPath joins that root to the derived name.
 */
#include "paths/GameFolder.h"

#include "CaseNames.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace kickoff;

namespace {

TEST(GameFolderTest, NamesTheGamesFilesBelowItsFolder)
{
    // The root gets a closing backslash only where it lacks one, so both spellings give the same
    // paths.
    for (const wchar_t* root : {L"D:\\Games\\Racer", L"D:\\Games\\Racer\\"}) {
        const GameFolder game(root);
        EXPECT_EQ(game.Root(), L"D:\\Games\\Racer\\");
        EXPECT_EQ(game.PatchFolder(), L"D:\\Games\\Racer\\gamepatch\\");
        EXPECT_EQ(game.ConfigPath(), L"D:\\Games\\Racer\\gamepatch\\gconfig.ini");
        EXPECT_EQ(game.SkinPackagePath(), L"D:\\Games\\Racer\\gamepatch\\Res.dat");
    }
    EXPECT_TRUE(GameFolder().empty());
    EXPECT_TRUE(GameFolder(L"").empty());
}

TEST(GameFolderTest, TheProgramsFolderHoldsItsLogNamedAfterIt)
{
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    const std::wstring program = path;
    const std::size_t slash = program.rfind(L'\\');
    const GameFolder game = GameFolder::OfProgram();
    // slash + 1 keeps the backslash itself, as Root() ends in one.
    EXPECT_EQ(game.Root(), program.substr(0, slash + 1));
    EXPECT_EQ(game.LogPath(), game.Root() + GameFolder::LogFileName(program));
}

struct LogNameCase {
    const wchar_t* modulePath;
    const wchar_t* expected;
};

KICKOFF_CASE_NAME(LogNameCase, modulePath)

class LogFileNameTest : public testing::TestWithParam<LogNameCase> {};

TEST_P(LogFileNameTest, DerivesNameFromProgramFile)
{
    EXPECT_EQ(GameFolder::LogFileName(GetParam().modulePath), GetParam().expected);
}

// Only the last extension goes (start.game.exe gives start.game.log), a dot in a folder's name is
// ignored (v1.2), and a name that is nothing but an extension falls back to Kickoff64.log.
INSTANTIATE_TEST_SUITE_P(Names, LogFileNameTest,
                         testing::Values(LogNameCase{L"D:\\Games\\X\\Kickoff64.exe", L"gamepatch\\Kickoff64.log"},
                                         LogNameCase{L"D:\\Games\\X\\start.game.exe", L"gamepatch\\start.game.log"},
                                         LogNameCase{L"D:\\Games\\X\\Kickoff64", L"gamepatch\\Kickoff64.log"},
                                         LogNameCase{L"D:\\Games\\X\\launcher", L"gamepatch\\launcher.log"},
                                         LogNameCase{L"D:\\Games\\v1.2\\launch", L"gamepatch\\launch.log"},
                                         LogNameCase{L"D:\\Games\\X\\.exe", L"gamepatch\\Kickoff64.log"}));

}  // namespace
