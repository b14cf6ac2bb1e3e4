/*
 * Checks the lookup of a game's folder from its id. The table's cases write a record for the game,
 * may name an SSD drive and create copies on drives; GetGamePath then has to pick a copy by
 * comparing marker times, with the SSD winning ties. A lookup that fails must empty the caller's
 * directory. GetRegGamePath is the simpler way: it returns the recorded folder without looking for
 * copies.
 */
#include "paths/GamePath.h"

#include "CafeClient.h"
#include "CaseNames.h"
#include "GameDisks.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// How the ssdgamedisk value is stored: absent, a number holding a character code, or text.
enum class SsdKind { None, Dword, String };

struct Copy {
    wchar_t drive;
    std::optional<std::int64_t> marker;  // seconds; none: no marker file
};

struct GameCase {
    const char* name;
    std::wstring record;  // "{X}" stands for the case's own game folder name
    SsdKind ssdKind;
    std::wstring ssd;
    std::vector<Copy> copies;
    bool ok;
    std::wstring expected;  // with "{X}"; empty when the lookup fails
};

KICKOFF_CASE_NAME(GameCase, name)

std::wstring Expand(std::wstring text, const std::wstring& name)
{
    // In a|D:\{X}|b the mark is found at 5, its 3 characters are replaced, and the search resumes
    // behind the inserted name; starting again at 5 could find the mark in the name itself and
    // never end.
    for (std::size_t pos = text.find(L"{X}"); pos != std::wstring::npos; pos = text.find(L"{X}", pos)) {
        text.replace(pos, 3, name);
        pos += name.size();
    }
    return text;
}

class GetGamePathTest : public testing::TestWithParam<GameCase> {
protected:
    CafeClient client;
    GameCopies game;
};

TEST_P(GetGamePathTest, FindsTheCopyToUse)
{
    const GameCase& c = GetParam();
    constexpr std::int32_t kGid = 1204;
    client.SetGameRecord(kGid, Expand(c.record, game.name()));
    if (c.ssdKind == SsdKind::Dword) {
        // The number is the letter's code: L"E" is stored as 69, not as a drive index.
        client.SetDwordValue(L"ssdgamedisk", c.ssd[0]);
    } else if (c.ssdKind == SsdKind::String) {
        client.SetStringValue(L"ssdgamedisk", c.ssd);
    }
    for (const Copy& copy : c.copies) {
        game.Create(copy.drive, copy.marker);
    }

    // Old text in the output shows whether a failed lookup clears it: the cases with ok false
    // expect an empty directory.
    std::wstring directory = L"stale";
    EXPECT_EQ(GetGamePath(kGid, directory), c.ok);
    EXPECT_EQ(directory, Expand(c.expected, game.name()));
}

// The record is split at "|" and its second piece is the folder; a|D:\{X}| fails for want of a
// third piece. With the SSD on E: marked 200, a copy on D: marked 100 loses, one marked 300 wins
// and one marked 200 loses the tie. An SSD value of "EF" is not cut to "E", so D: is kept although
// E: is newer. A lower-case letter comes back as written, e:\.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetGamePathTest,
    testing::Values(
        GameCase{"RecordedFolder", L"a|D:\\{X}|b", SsdKind::None, L"", {{L'D', {}}}, true, L"D:\\{X}\\"},
        GameCase{
            "RecordedFolderWithBackslash", L"a|D:\\{X}\\|b|c", SsdKind::None, L"", {{L'D', {}}}, true, L"D:\\{X}\\"},
        GameCase{"TwoPiecesFail", L"a|D:\\{X}|", SsdKind::None, L"", {{L'D', {}}}, false, L""},
        GameCase{"EmptyDirectoryFails", L"a||b", SsdKind::None, L"", {{L'D', {}}}, false, L""},
        GameCase{"RecordedDriveMissingFoundOnF", L"a|D:\\{X}|b", SsdKind::None, L"", {{L'F', {}}}, true, L"F:\\{X}\\"},
        GameCase{"NoCopyAnywhereKeepsRecord", L"a|D:\\{X}|b", SsdKind::None, L"", {}, true, L"D:\\{X}\\"},
        GameCase{"SsdNewerWins", L"a|D:\\{X}|b", SsdKind::Dword, L"E", {{L'D', 100}, {L'E', 200}}, true, L"E:\\{X}\\"},
        GameCase{
            "OtherNewerWins", L"a|D:\\{X}|b", SsdKind::Dword, L"E", {{L'D', 300}, {L'E', 200}}, true, L"D:\\{X}\\"},
        GameCase{
            "EqualTimesGiveSsd", L"a|D:\\{X}|b", SsdKind::Dword, L"E", {{L'D', 200}, {L'E', 200}}, true, L"E:\\{X}\\"},
        GameCase{"MissingMarkersGiveSsd",
                 L"a|D:\\{X}|b",
                 SsdKind::Dword,
                 L"E",
                 {{L'D', {}}, {L'E', {}}},
                 true,
                 L"E:\\{X}\\"},
        GameCase{"SsdOnlyCopy", L"a|D:\\{X}|b", SsdKind::String, L"E", {{L'E', {}}}, true, L"E:\\{X}\\"},
        GameCase{"RecordOnSsdStillSearchesNewerElsewhere",
                 L"a|E:\\{X}|b",
                 SsdKind::Dword,
                 L"E",
                 {{L'E', 100}, {L'F', 500}},
                 true,
                 L"F:\\{X}\\"},
        GameCase{"RecordOnSsdOlderElsewhere",
                 L"a|E:\\{X}|b",
                 SsdKind::Dword,
                 L"E",
                 {{L'E', 500}, {L'G', 100}},
                 true,
                 L"E:\\{X}\\"},
        GameCase{"LowerCaseSsdWithRecordPresent",
                 L"a|D:\\{X}|b",
                 SsdKind::String,
                 L"e",
                 {{L'D', 100}, {L'E', 100}},
                 true,
                 L"e:\\{X}\\"},
        GameCase{"LowerCaseSsdSearchesWhenRecordMissing",
                 L"a|D:\\{X}|b",
                 SsdKind::Dword,
                 L"e",
                 {{L'E', 100}},
                 true,
                 L"e:\\{X}\\"},
        GameCase{"LongSsdStringNamesNoLetter",
                 L"a|D:\\{X}|b",
                 SsdKind::String,
                 L"EF",
                 {{L'D', 100}, {L'E', 900}},
                 true,
                 L"D:\\{X}\\"},
        GameCase{"DrivesAToCAndOpticalNeverSearched",
                 L"a|D:\\{X}|b",
                 SsdKind::None,
                 L"",
                 {{L'A', {}}, {L'C', {}}, {L'H', {}}},
                 true,
                 L"D:\\{X}\\"}),
    [](const testing::TestParamInfo<GameCase>& info) { return std::string(info.param.name); });

TEST(GetGamePath, MissingRecordOrKeyFails)
{
    CafeClient client;
    std::wstring directory = L"stale";
    EXPECT_FALSE(GetGamePath(7, directory));  // no client key at all
    EXPECT_EQ(directory, L"");
    client.SetGameRecord(8, L"a|D:\\x|b");
    // Game 8 has a record now, so this failure is about game 7's record alone.
    EXPECT_FALSE(GetGamePath(7, directory));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(GetGamePath, ZeroAndNegativeIdsAreLookedUpLikeOthers)
{
    CafeClient client;
    GameCopies game;
    game.Create(L'D');
    // Zero is an ordinary id here, not a sign for no game.
    client.SetGameRecord(0, L"x|D:\\" + game.name() + L"|y");
    client.SetGameRecord(-5, L"x|G:\\" + game.name() + L"|y");
    std::wstring directory;
    ASSERT_TRUE(GetGamePath(0, directory));
    EXPECT_EQ(directory, game.On(L'D') + L"\\");
    ASSERT_TRUE(GetGamePath(-5, directory));  // G: has no copy: found on D:
    EXPECT_EQ(directory, game.On(L'D') + L"\\");
}

TEST(GetRegGamePath, ReturnsRecordedFolderWithoutProbingDrives)
{
    CafeClient client;
    // No copy is created on Q:, so a drive search would have nothing to find; the folder still
    // comes back, with a closing backslash.
    client.SetGameRecord(3, L"a|Q:\\Nowhere|b");
    std::wstring directory;
    ASSERT_TRUE(GetRegGamePath(3, directory));
    EXPECT_EQ(directory, L"Q:\\Nowhere\\");
}

}  // namespace
