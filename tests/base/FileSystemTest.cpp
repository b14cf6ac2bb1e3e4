// The file-system helpers: folders, identities, the walk, and copies and deletions of trees,
// with folder links and paths past the walk's buffers.
#include "base/FileSystem.h"

#include "CaseNames.h"
#include "FileTrees.h"
#include "LoggedTest.h"
#include "TestFiles.h"
#include "base/Handles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

using namespace kickoff;
using namespace kickoff::test;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

// The first test is needed because INVALID_FILE_ATTRIBUTES has all bits set: without it a missing
// path would pass the directory test and count as a folder.
bool IsFolderAt(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// --- CreateDirectorys -------------------------------------------------------------------

struct CreateCase {
    const wchar_t* label;
    const wchar_t* relative;  // below the test folder; "" alone means an empty path
    bool ok;
    // Null when the case has no folder to look for, as with the empty path and the blocked one.
    const wchar_t* expectedFolder;  // below the test folder, must exist afterwards
};
KICKOFF_CASE_NAME(CreateCase, label)

class CreateDirectorysTest : public testing::TestWithParam<CreateCase> {
protected:
    TempDir dir;
};

TEST_P(CreateDirectorysTest, CreatesEveryMissingFolder)
{
    // The file blocks the "file_in_the_way" case, where a folder would have to be made below it.
    // The folder "existing" serves the two cases that start from something already there.
    WriteBytes(dir / L"file.txt", "x");
    CreateDirectoryW((dir / L"existing").c_str(), nullptr);
    const CreateCase& c = GetParam();
    const std::wstring path = std::wstring(c.relative).empty() ? L"" : dir / c.relative;
    EXPECT_EQ(CreateDirectorys(path), c.ok);
    if (c.expectedFolder != nullptr) {
        EXPECT_TRUE(IsFolderAt(dir / c.expectedFolder)) << Narrow(c.expectedFolder);
    }
}

// A run of separators counts as one, and both kinds are accepted: m/n//o\\p gives the four nested
// folders m, n, o and p. An empty path succeeds with nothing to create.
INSTANTIATE_TEST_SUITE_P(
    Paths, CreateDirectorysTest,
    testing::Values(CreateCase{L"nested", L"a\\b\\c", true, L"a\\b\\c"},
                    CreateCase{L"mixed_separators", L"m/n//o\\\\p", true, L"m\\n\\o\\p"},
                    CreateCase{L"trailing_separator", L"t\\u\\", true, L"t\\u"},
                    CreateCase{L"existing", L"existing", true, L"existing"},
                    CreateCase{L"below_existing", L"existing\\new", true, L"existing\\new"},
                    CreateCase{L"empty_path", L"", true, nullptr},
                    CreateCase{L"file_in_the_way", L"file.txt\\sub", false, nullptr}));

TEST(CreateDirectorys, FailsWithTheReasonWhenAFileHoldsTheName)
{
    TempDir dir;
    WriteBytes(dir / L"taken", "x");
    // A folder that already exists counts as success, but a file of the same name does not,
    // although both make the system report that the name is taken.
    EXPECT_FALSE(CreateDirectorys(dir / L"taken"));
    // The reason travels through the thread's last error, so no other system call may come between
    // the call under test and this check.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

// --- GetPathFolder ------------------------------------------------------------------------

struct FolderCase {
    const wchar_t* label;
    const wchar_t* relative;
    const wchar_t* expected;  // below the test folder
};
KICKOFF_CASE_NAME(FolderCase, label)

class GetPathFolderTest : public testing::TestWithParam<FolderCase> {};

TEST_P(GetPathFolderTest, FolderOfAPath)
{
    TempDir dir;
    // "sub" and the file in it exist, while "gone" is left out on purpose, so the cases cover both
    // paths found on disk and paths known just by their text.
    CreateDirectoryW((dir / L"sub").c_str(), nullptr);
    WriteBytes(dir / L"sub\\game.exe", "x");
    EXPECT_EQ(GetPathFolder(dir / GetParam().relative), dir / GetParam().expected);
}

// An existing folder is its own answer, with a separator added if it lacks one. Anything else
// loses its last part: "gone\deeper" is not on disk, so "deeper" is taken for a file name and
// "gone\" is left.
INSTANTIATE_TEST_SUITE_P(Paths, GetPathFolderTest,
                         testing::Values(FolderCase{L"existing_folder", L"sub", L"sub\\"},
                                         FolderCase{L"existing_folder_with_separator", L"sub\\", L"sub\\"},
                                         FolderCase{L"file", L"sub\\game.exe", L"sub\\"},
                                         FolderCase{L"missing_file", L"sub\\absent.dll", L"sub\\"},
                                         FolderCase{L"missing_folder", L"gone\\deeper", L"gone\\"}));

TEST(GetPathFolder, RefusesAFolderPastItsBuffer)
{
    // With the drive prefix this is kFilePathChars + 3 characters, so the folder is too long even
    // before its separator is added.
    const std::wstring folder = L"C:\\" + std::wstring(kFilePathChars, L'a');
    EXPECT_EQ(GetPathFolder(folder + L"\\file.txt"), L"");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    // The longest folder that is accepted: 3 characters of drive prefix, kFilePathChars - 4
    // letters and the final separator make exactly kFilePathChars. The file name after it does not
    // count towards the limit.
    const std::wstring fits = L"C:\\" + std::wstring(kFilePathChars - 4, L'a') + L"\\";
    EXPECT_EQ(GetPathFolder(fits + L"file.txt"), fits);
}

// --- IsSamePath, ContainsPath, IsVolumeRoot -----------------------------------------------

struct PairCase {
    const wchar_t* label;
    const wchar_t* first;  // below the test folder
    const wchar_t* second;
    bool expected;
};
KICKOFF_CASE_NAME(PairCase, label)

// A tree of a/x.txt, a/sub, ab/, twin.txt (a copy of a/x.txt) and hard.txt (a hard link to it).
class PathIdentityTest : public testing::TestWithParam<PairCase> {
protected:
    void SetUp() override
    {
        WriteBytes(dir / L"a\\x.txt", "same bytes");
        WriteBytes(dir / L"twin.txt", "same bytes");
        CreateDirectoryW((dir / L"a\\sub").c_str(), nullptr);
        CreateDirectoryW((dir / L"ab").c_str(), nullptr);
        // Without the link the "hard_link" case would compare against a missing file. A fatal
        // failure in SetUp keeps the test body from running, so the cause is reported here.
        ASSERT_TRUE(CreateHardLinkW((dir / L"hard.txt").c_str(), (dir / L"a\\x.txt").c_str(), nullptr));
    }

    TempDir dir;
};

// Shares the tree with ContainsPathTest but is a type of its own, because gtest ties a table of
// cases to the fixture class and the two tests expect different answers.
class IsSamePathTest : public PathIdentityTest {};

TEST_P(IsSamePathTest, ComparesIdentityNotText)
{
    EXPECT_EQ(IsSamePath(dir / GetParam().first, dir / GetParam().second), GetParam().expected);
}

// Two names match when they lead to the same file or folder, whatever their spelling. Equal
// contents are not enough, and equal text is not enough either: the "both_missing" pair is spelled
// the same, yet nothing exists there to be identified.
INSTANTIATE_TEST_SUITE_P(
    Pairs, IsSamePathTest,
    testing::Values(PairCase{L"same_text", L"a\\x.txt", L"a\\x.txt", true},
                    PairCase{L"other_case", L"a\\x.txt", L"A\\X.TXT", true},
                    PairCase{L"through_dotdot", L"a\\x.txt", L"a\\sub\\..\\x.txt", true},
                    PairCase{L"hard_link", L"hard.txt", L"a\\x.txt", true},
                    PairCase{L"folder_with_separator", L"a", L"a\\", true},
                    PairCase{L"equal_bytes_other_file", L"twin.txt", L"a\\x.txt", false},
                    PairCase{L"folder_and_parent", L"a", L"a\\sub", false},
                    PairCase{L"one_missing", L"a\\x.txt", L"a\\absent.txt", false},
                    PairCase{L"both_missing", L"gone", L"gone", false}));

class ContainsPathTest : public PathIdentityTest {};

TEST_P(ContainsPathTest, PathAtOrBelowFolder)
{
    // The order matters: the first path is the folder, the second the one looked for at or below
    // it. Swapping them turns "subfolder" into "parent", which is false.
    EXPECT_EQ(ContainsPath(dir / GetParam().first, dir / GetParam().second), GetParam().expected);
}

// The folder has to exist, but the path below it need not, so a destination can be tested before
// it is created. "ab\new" begins with the letter a without lying in that folder, and "a\..\ab"
// leaves it again once the dots are resolved.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ContainsPathTest,
    testing::Values(PairCase{L"itself", L"a", L"a", true}, PairCase{L"subfolder", L"a", L"a\\sub", true},
                    PairCase{L"missing_below", L"a", L"a\\new\\deeper", true},
                    PairCase{L"other_case", L"a", L"A\\SUB\\new", true},
                    PairCase{L"file_below", L"a", L"a\\x.txt", true},
                    PairCase{L"name_prefix_only", L"a", L"ab\\new", false},
                    PairCase{L"dotdot_leaves", L"a", L"a\\..\\ab", false},
                    PairCase{L"parent", L"a\\sub", L"a", false},
                    PairCase{L"missing_folder", L"gone", L"gone\\x", false}));

TEST(IsVolumeRoot, DriveRootsInAnySpelling)
{
    DriveFolder folder(L'D');
    EXPECT_TRUE(IsVolumeRoot(L"D:\\"));
    EXPECT_TRUE(IsVolumeRoot(L"d:\\"));
    // This holds because the helper folder lies directly below the root of D, so one step up
    // reaches the root.
    EXPECT_TRUE(IsVolumeRoot(folder / L".."));
    EXPECT_TRUE(IsVolumeRoot(L"C:\\windows\\.."));
    EXPECT_FALSE(IsVolumeRoot(folder.path()));
    EXPECT_FALSE(IsVolumeRoot(L"C:\\windows"));
    // A missing path is not a root, even though its parent folder exists.
    EXPECT_FALSE(IsVolumeRoot(folder / L"absent"));
}

// --- RemovePath ---------------------------------------------------------------------------

TEST(RemovePath, RemovesOneFileOrOneEmptyFolder)
{
    TempDir dir;
    WriteBytes(dir / L"file.txt", "x");
    CreateDirectoryW((dir / L"empty").c_str(), nullptr);
    WriteBytes(dir / L"full\\inner.txt", "x");
    WriteBytes(dir / L"locked.txt", "x");
    SetFileAttributesW((dir / L"locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);

    EXPECT_TRUE(RemovePath(dir / L"file.txt"));
    EXPECT_FALSE(FileExists(dir / L"file.txt"));
    EXPECT_TRUE(RemovePath(dir / L"empty"));
    EXPECT_FALSE(FileExists(dir / L"empty"));

    // A folder with contents is refused rather than emptied. Deleting whole trees is left to
    // DeletePath, which walks them.
    EXPECT_FALSE(RemovePath(dir / L"full"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(FileExists(dir / L"full\\inner.txt"));
    // Attributes are the caller's business: a read-only file stays.
    EXPECT_FALSE(RemovePath(dir / L"locked.txt"));
    EXPECT_TRUE(FileExists(dir / L"locked.txt"));
    EXPECT_FALSE(RemovePath(dir / L"absent.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// --- WalkDirectory ------------------------------------------------------------------------

struct Visit {
    std::wstring folder;
    std::wstring target;  // "-" when the walk has none
    std::wstring entry;   // "" for the call that finishes a folder
};

// Keeps what the walk reports, in order, with paths cut down to the part below the base folder so
// that expectations need not know where the test folder is.
class Recorder {
public:
    explicit Recorder(const std::wstring& base, bool stopAtFirstFile = false)
        : base_(base), stopAtFirstFile_(stopAtFirstFile)
    {
    }

    // The returned function holds a pointer to this recorder, so the recorder must stay alive and
    // in place until the walk has returned.
    DirectoryVisitor Visitor()
    {
        return [this](const std::wstring& folder, const std::wstring* target, const WIN32_FIND_DATAW* entry) {
            // The null pointers are turned into texts that can be compared: "-" for a walk without
            // a target, and an empty entry for the call that finishes a folder.
            visits.push_back({Relative(folder), target != nullptr ? Relative(*target) : L"-",
                              entry != nullptr ? entry->cFileName : L""});
            // False is returned for entries alone. The finishing call has no entry and gets true,
            // even from a recorder that stops early.
            return !(stopAtFirstFile_ && entry != nullptr);
        };
    }

    // Where a visit appears; visits.size() when it does not.
    std::size_t IndexOf(const std::wstring& folder, const std::wstring& entry) const
    {
        const auto it = std::find_if(visits.begin(), visits.end(),
                                     [&](const Visit& v) { return v.folder == folder && v.entry == entry; });
        return static_cast<std::size_t>(it - visits.begin());
    }

    std::vector<std::wstring> Entries() const
    {
        // Each visit becomes "folder|target|entry". Windows does not allow | in file names, so the
        // parts cannot run into each other, and a finishing call is recognised by its trailing
        // bar.
        std::vector<std::wstring> entries;
        for (const Visit& v : visits) {
            entries.push_back(v.folder + L"|" + v.target + L"|" + v.entry);
        }
        return entries;
    }

    std::vector<Visit> visits;

private:
    std::wstring Relative(const std::wstring& path) const
    {
        // The base must end in a separator, or the shortened paths would begin with one. A path
        // outside the base is kept whole, which makes it stand out in a failed comparison.
        return path.compare(0, base_.size(), base_) == 0 ? path.substr(base_.size()) : path;
    }

    std::wstring base_;
    bool stopAtFirstFile_;
};

class WalkDirectoryTest : public testing::Test {
protected:
    TempDir dir;
};

TEST_F(WalkDirectoryTest, VisitsFilesDepthFirstAndFinishesEachFolderLast)
{
    WriteBytes(dir / L"src\\one.txt", "1");
    WriteBytes(dir / L"src\\sub\\two.txt", "2");
    WriteBytes(dir / L"src\\sub\\deep\\three.txt", "3");
    CreateDirectoryW((dir / L"src\\empty").c_str(), nullptr);
    Recorder recorder(dir.path());
    const std::wstring target = dir / L"dst";
    WalkDirectory(dir / L"src", &target, recorder.Visitor(), FolderLinks::Visit);

    // The order in which a folder's entries are listed is up to the file system, so the set of
    // visits is compared without order and the guaranteed part of the order is checked separately.
    // Three files and four folders give seven visits, and the empty folder appears just through
    // its finishing call.
    EXPECT_THAT(recorder.Entries(),
                UnorderedElementsAre(L"src|dst|one.txt", L"src\\sub|dst\\sub|two.txt",
                                     L"src\\sub\\deep|dst\\sub\\deep|three.txt", L"src\\sub\\deep|dst\\sub\\deep|",
                                     L"src\\sub|dst\\sub|", L"src\\empty|dst\\empty|", L"src|dst|"));
    // Each folder is finished after everything below it; the top folder last of all.
    EXPECT_LT(recorder.IndexOf(L"src\\sub\\deep", L""), recorder.IndexOf(L"src\\sub", L""));
    EXPECT_LT(recorder.IndexOf(L"src\\sub", L"two.txt"), recorder.IndexOf(L"src\\sub", L""));
    // The index of the last visit is size() - 1, so this also fails when the top folder is never
    // finished.
    EXPECT_EQ(recorder.IndexOf(L"src", L""), recorder.visits.size() - 1);
    EXPECT_FALSE(FileExists(dir / L"dst"));  // the walk itself creates nothing
}

TEST_F(WalkDirectoryTest, SubfolderIsWalkedBeforeTheNextEntryOfItsFolder)
{
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"}) {
        WriteBytes(dir / L"src\\" + name, "x");
    }
    WriteBytes(dir / L"src\\sub\\inner.txt", "x");
    Recorder recorder(dir.path());
    WalkDirectory(dir / L"src", nullptr, recorder.Visitor(), FolderLinks::Visit);

    const std::size_t first = recorder.IndexOf(L"src\\sub", L"inner.txt");
    // IndexOf gives visits.size() for a visit that never came, which must not be used as an index
    // below.
    ASSERT_LT(first, recorder.visits.size());
    // The visit right after the subfolder's one file must be the finishing of that subfolder. If
    // the walk put subfolders off or mixed levels, an entry of "src" could come between them.
    EXPECT_EQ(recorder.visits[first + 1].folder, L"src\\sub");
    EXPECT_EQ(recorder.visits[first + 1].entry, L"");
    EXPECT_EQ(recorder.visits[first].target, L"-");
}

TEST_F(WalkDirectoryTest, VisitorFalseStopsListingThatFolderOnly)
{
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"}) {
        WriteBytes(dir / L"src\\" + name, "x");
    }
    Recorder recorder(dir.path(), true);
    WalkDirectory(dir / L"src", nullptr, recorder.Visitor(), FolderLinks::Visit);
    // Three files are there, but just the first one listed and the finishing call are seen. Which
    // file comes first is not fixed, so its name is not compared.
    ASSERT_EQ(recorder.visits.size(), 2u);
    EXPECT_NE(recorder.visits[0].entry, L"");
    EXPECT_EQ(recorder.visits[1].entry, L"");  // the folder is still finished
}

TEST_F(WalkDirectoryTest, NothingIsVisitedForAFileOrAMissingFolder)
{
    WriteBytes(dir / L"file.txt", "x");
    Recorder recorder(dir.path());
    WalkDirectory(dir / L"file.txt", nullptr, recorder.Visitor(), FolderLinks::Visit);
    WalkDirectory(dir / L"absent", nullptr, recorder.Visitor(), FolderLinks::Visit);
    // Not even a finishing call is made, so a visitor that removes folders is not called for a top
    // folder that could not be listed.
    EXPECT_TRUE(recorder.visits.empty());
}

TEST_F(WalkDirectoryTest, SubfolderPastTheBufferGoesToTheVisitorUnwalked)
{
    const std::wstring top = dir / L"src";
    // The top folder, a separator and this name add up to kFilePathChars + 1 characters.
    const std::wstring longName(kFilePathChars - top.size(), L'f');  // top\longName is one too long
    LongPathTree tree(top);
    tree.Write(top + L"\\" + longName + L"\\inside.txt", "x");
    Recorder recorder(dir.path());
    WalkDirectory(top, nullptr, recorder.Visitor(), FolderLinks::Enter);
    // The long folder arrives as an entry of its parent, the way a file does. Neither its contents
    // nor a finishing call for it appear, so it is up to the visitor to treat it as a failure.
    EXPECT_THAT(recorder.Entries(), ElementsAre(L"src|-|" + longName, L"src|-|"));
}

TEST_F(WalkDirectoryTest, FolderLinksAreEnteredOrVisitedAsAsked)
{
    WriteBytes(dir / L"outside\\kept.txt", "x");
    CreateDirectoryW((dir / L"src").c_str(), nullptr);
    UnixFolderLink link(dir / L"src\\link", dir / L"outside");
    if (!link.made()) {
        GTEST_SKIP() << "folder links are made on the Unix side of Wine";
    }
    Recorder visited(dir.path());
    WalkDirectory(dir / L"src", nullptr, visited.Visitor(), FolderLinks::Visit);
    // The link is handed over like a file, and nothing behind it is listed.
    EXPECT_THAT(visited.Entries(), ElementsAre(L"src|-|link", L"src|-|"));

    Recorder entered(dir.path());
    WalkDirectory(dir / L"src", nullptr, entered.Visitor(), FolderLinks::Enter);
    // Once entered, the link behaves like an ordinary folder: its contents carry the path through
    // the link, not the path of "outside", and it gets a finishing call of its own.
    EXPECT_THAT(entered.Entries(), ElementsAre(L"src\\link|-|kept.txt", L"src\\link|-|", L"src|-|"));
}

TEST_F(WalkDirectoryTest, LinkBackIntoTheWalkIsVisitedNotEntered)
{
    WriteBytes(dir / L"src\\sub\\file.txt", "x");
    UnixFolderLink loop(dir / L"src\\sub\\up", dir / L"src");
    if (!loop.made()) {
        GTEST_SKIP() << "folder links are made on the Unix side of Wine";
    }
    Recorder recorder(dir.path());
    // Entering "up" would lead back to "src" and from there to "up" again without end. The walk
    // therefore hands this link to the visitor as an entry, even though links are to be entered.
    WalkDirectory(dir / L"src", nullptr, recorder.Visitor(), FolderLinks::Enter);
    EXPECT_THAT(recorder.Entries(), UnorderedElementsAre(L"src\\sub|-|file.txt", L"src\\sub|-|up",
                                                         L"src\\sub|-|", L"src|-|"));
}

// --- CopyFiles and DeletePath -------------------------------------------------------------

using TreeTest = LoggedTest;

TEST_F(TreeTest, CopyReproducesFilesButNotEmptyFoldersUnlessAsked)
{
    WriteBytes(dir / L"src\\a.txt", "alpha");
    // The explicit length is needed because the data begins with a zero byte, which would
    // otherwise end the string at once. It shows that the copy is binary.
    WriteBytes(dir / L"src\\sub\\b.bin", std::string("\0\x01\xFF", 3));
    CreateDirectoryW((dir / L"src\\empty").c_str(), nullptr);
    CreateDirectoryW((dir / L"src\\sub\\empty2").c_str(), nullptr);
    // Starts at a value no count can have, so the zero expected below proves that CopyFiles sets
    // it.
    std::int32_t failCount = -1;

    // Neither "plain" nor "deep" exists yet, so the copy has to create the whole destination path.
    // The text "file_1" is the label that log lines carry in the tests with failures.
    ASSERT_TRUE(CopyFiles(dir / L"src", dir / L"plain\\deep", false, L"file_1", failCount));
    EXPECT_EQ(failCount, 0);
    EXPECT_EQ(ReadBytes(dir / L"plain\\deep\\a.txt"), "alpha");
    EXPECT_EQ(ReadBytes(dir / L"plain\\deep\\sub\\b.bin"), std::string("\0\x01\xFF", 3));
    // Folders come into being through the files copied into them, so one without files leaves no
    // trace unless EmptyFolders::Create is passed.
    EXPECT_FALSE(FileExists(dir / L"plain\\deep\\empty"));
    EXPECT_FALSE(FileExists(dir / L"plain\\deep\\sub\\empty2"));

    ASSERT_TRUE(CopyFiles(dir / L"src", dir / L"full", false, L"file_1", failCount, EmptyFolders::Create));
    EXPECT_TRUE(IsFolderAt(dir / L"full\\empty"));
    EXPECT_TRUE(IsFolderAt(dir / L"full\\sub\\empty2"));
    EXPECT_EQ(ReadBytes(dir / L"full\\sub\\b.bin"), std::string("\0\x01\xFF", 3));
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TreeTest, CopyFollowsAFolderLinkButNotALoop)
{
    WriteBytes(dir / L"outside\\linked.txt", "linked");
    WriteBytes(dir / L"src\\own.txt", "own");
    UnixFolderLink link(dir / L"src\\link", dir / L"outside");
    UnixFolderLink loop(dir / L"src\\loop", dir / L"src");
    if (!link.made() || !loop.made()) {
        GTEST_SKIP() << "folder links are made on the Unix side of Wine";
    }
    std::int32_t failCount = 0;
    // The loop makes the result false and counts as one failure, but it does not stop the copy:
    // the file behind the harmless link and the plain file still arrive.
    EXPECT_FALSE(CopyFiles(dir / L"src", dir / L"dst", false, L"file_1", failCount));
    EXPECT_EQ(failCount, 1);
    EXPECT_EQ(ReadBytes(dir / L"dst\\link\\linked.txt"), "linked");
    EXPECT_EQ(ReadBytes(dir / L"dst\\own.txt"), "own");
    EXPECT_FALSE(FileExists(dir / L"dst\\loop"));
    // 1921 is ERROR_CANT_RESOLVE_FILENAME, reported for a link that leads back into the folders
    // being walked.
    EXPECT_THAT(LogLines(), ElementsAre(L"[Error] file_1 CopyFile Fail, Error=1921 : " + dir / L"src\\loop->" +
                                        dir / L"dst\\loop"));
}

TEST_F(TreeTest, DeleteRemovesEverythingWithReadOnlyHiddenAndSystemFiles)
{
    WriteBytes(dir / L"tree\\a.txt", "x");
    WriteBytes(dir / L"tree\\sub\\ro.txt", "x");
    WriteBytes(dir / L"tree\\sub\\deep\\hidden.txt", "x");
    CreateDirectoryW((dir / L"tree\\empty").c_str(), nullptr);
    // Windows refuses to delete a read-only file, and RemovePath leaves it so. DeletePath has to
    // clear such attributes first, on folders as well as on files.
    SetFileAttributesW((dir / L"tree\\sub\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW((dir / L"tree\\sub\\deep\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesW((dir / L"tree\\sub").c_str(), FILE_ATTRIBUTE_READONLY);
    std::int32_t failCount = -1;
    EXPECT_TRUE(DeletePath(dir / L"tree", L"file_1", failCount));
    EXPECT_EQ(failCount, 0);
    EXPECT_FALSE(FileExists(dir / L"tree"));
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(TreeTest, DeleteGoesOnPastAFileInUseAndCountsEveryFailure)
{
    WriteBytes(dir / L"tree\\busy.txt", "x");
    WriteBytes(dir / L"tree\\free.txt", "x");
    WriteBytes(dir / L"tree\\sub\\free2.txt", "x");
    // A game holding its file open without delete sharing.
    UniqueFile busy(CreateFileW((dir / L"tree\\busy.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    // Without an open handle the file would simply be deleted, and the test would show nothing
    // about files in use.
    ASSERT_TRUE(busy.valid());
    std::int32_t failCount = 0;
    EXPECT_FALSE(DeletePath(dir / L"tree", L"file_1", failCount));
    // What is not in use goes whatever the listing order, including the subfolder, which is
    // removed because its own contents could be deleted.
    EXPECT_FALSE(FileExists(dir / L"tree\\free.txt"));
    EXPECT_FALSE(FileExists(dir / L"tree\\sub"));
    EXPECT_TRUE(FileExists(dir / L"tree\\busy.txt"));
    // The file, the folder when the walk finishes it, and the folder once more at the end.
    EXPECT_EQ(failCount, 3);
    const std::wstring tree = dir / L"tree";
    // 32 is ERROR_SHARING_VIOLATION and 145 is ERROR_DIR_NOT_EMPTY. The folder lines are logged as
    // Info because they merely follow from the file that stayed, yet they count as failures: one
    // Error and two Info lines make three.
    EXPECT_THAT(LogLines(), ElementsAre(L"[Error] file_1 DeleteFile Fail, Error=32 : " + tree + L"\\busy.txt",
                                        L"[Info] file_1 RemoveDirectory Fail, Error=145 : " + tree,
                                        L"[Info] file_1 RemoveDirectory Fail, Error=145 : " + tree));
}

TEST_F(TreeTest, DeleteOfOneFileCountsOneFailure)
{
    WriteBytes(dir / L"one.txt", "x");
    UniqueFile busy(
        CreateFileW((dir / L"one.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::int32_t failCount = 0;
    EXPECT_FALSE(DeletePath(dir / L"one.txt", L"file_1", failCount));
    // A single file has no folder to finish or to remove at the end, so one failure stays one
    // instead of the three seen for a tree.
    EXPECT_EQ(failCount, 1);
    // Closing the handle lifts the sharing conflict, so the same deletion can now succeed.
    busy.reset();
    EXPECT_TRUE(DeletePath(dir / L"one.txt", L"file_1", failCount));
    // The count starts anew with each call: the 1 from the failed attempt is not carried over.
    EXPECT_EQ(failCount, 0);
    EXPECT_THAT(LogLines(), ElementsAre(L"[Error] file_1 DeleteFile Fail, Error=32 : " + dir / L"one.txt"));
}

struct LinkTargetCase {
    const wchar_t* label;
    // False leaves "outside" empty. That case matters because a folder without contents can be
    // removed by one call, so a deletion that reached through the link would succeed there
    // unnoticed.
    bool targetHasFiles;
    bool deleteTheLinkItself;  // the deletion is given the link rather than a tree holding it
};
KICKOFF_CASE_NAME(LinkTargetCase, label)

class DeleteLinkTest : public LoggedTest, public testing::WithParamInterface<LinkTargetCase> {};

TEST_P(DeleteLinkTest, FolderLinkIsNeverFollowedOutOfTheTree)
{
    const LinkTargetCase& c = GetParam();
    CreateDirectoryW((dir / L"outside").c_str(), nullptr);
    if (c.targetHasFiles) {
        WriteBytes(dir / L"outside\\save.dat", "progress");
        WriteBytes(dir / L"outside\\sub\\more.dat", "more");
    }
    WriteBytes(dir / L"tree\\own.txt", "x");
    WriteBytes(dir / L"tree\\sub\\own2.txt", "x");
    UnixFolderLink link(dir / L"tree\\sub\\link", dir / L"outside");
    if (!link.made()) {
        GTEST_SKIP() << "folder links are made on the Unix side of Wine";
    }
    // Neither the result nor the count is checked, because both depend on whether the platform can
    // remove the link. What must hold everywhere is checked on the files afterwards.
    std::int32_t failCount = 0;
    (void)DeletePath(c.deleteTheLinkItself ? dir / L"tree\\sub\\link" : dir / L"tree", L"file_1", failCount);

    // Wine cannot remove the link itself (Windows does); either way what it points to stays.
    EXPECT_TRUE(IsFolderAt(dir / L"outside"));
    if (c.targetHasFiles) {
        EXPECT_EQ(ReadBytes(dir / L"outside\\save.dat"), "progress");
        EXPECT_EQ(ReadBytes(dir / L"outside\\sub\\more.dat"), "more");
    }
    // Given the link, the deletion must leave the files of the surrounding tree alone. Given the
    // tree, it must remove them, even if the link and the folders above it stay.
    EXPECT_EQ(FileExists(dir / L"tree\\own.txt"), c.deleteTheLinkItself);
    EXPECT_EQ(FileExists(dir / L"tree\\sub\\own2.txt"), c.deleteTheLinkItself);
}

INSTANTIATE_TEST_SUITE_P(Targets, DeleteLinkTest,
                         testing::Values(LinkTargetCase{L"tree_with_link_to_files", true, false},
                                         LinkTargetCase{L"tree_with_link_to_empty_folder", false, false},
                                         LinkTargetCase{L"link_itself_to_files", true, true},
                                         LinkTargetCase{L"link_itself_to_empty_folder", false, true}));

TEST_F(TreeTest, DeleteLeavesAnEntryPastTheBufferAndGoesOn)
{
    const std::wstring top = dir / L"tree";
    // The folder path is kFilePathChars - 11 characters long. A separator and twenty letters bring
    // the long file to kFilePathChars + 10, ten too many.
    const std::wstring folder = top + L"\\" + std::wstring(kFilePathChars - 12 - top.size(), L'd');
    const std::wstring longFile = folder + L"\\" + std::wstring(20, L'n');  // past the buffer
    // Cutting leaves the folder, its separator and ten of the twenty letters, which is exactly
    // kFilePathChars characters. A file of that name is really created below, so a cut path would
    // hit an existing file and hide the failure.
    const std::wstring cutName = longFile.substr(0, kFilePathChars);        // what a cut would name
    LongPathTree tree(top);
    tree.Write(longFile, "long");
    WriteBytes(cutName, "sibling");
    WriteBytes(folder + L"\\short.txt", "x");
    WriteBytes(top + L"\\top.txt", "x");

    std::int32_t failCount = 0;
    EXPECT_FALSE(DeletePath(top, L"file_1", failCount));
    EXPECT_TRUE(LongPathExists(longFile));
    // The sibling fits the buffer and goes as an entry in its own right, while the long file
    // beside it must still be there.
    EXPECT_FALSE(FileExists(cutName));
    EXPECT_FALSE(FileExists(folder + L"\\short.txt"));
    EXPECT_FALSE(FileExists(top + L"\\top.txt"));
    // The long file, then its folder and the top folder, which are not empty.
    EXPECT_EQ(failCount, 4);
    // 206 is ERROR_FILENAME_EXCED_RANGE, logged with the full path, not a cut one. The top folder
    // appears twice, once when the walk finishes it and once at the final removal, which makes
    // four failures.
    EXPECT_THAT(LogLines(), ElementsAre(L"[Error] file_1 DeleteFile Fail, Error=206 : " + longFile,
                                        L"[Info] file_1 RemoveDirectory Fail, Error=145 : " + folder,
                                        L"[Info] file_1 RemoveDirectory Fail, Error=145 : " + top,
                                        L"[Info] file_1 RemoveDirectory Fail, Error=145 : " + top));
}

TEST_F(TreeTest, TopFolderPastTheBufferFailsRatherThanReportNothingToDo)
{
    // The test folder's path ends in a separator, so the whole path comes to kFilePathChars + 1
    // characters, one more than fits.
    const std::wstring top = dir / std::wstring(kFilePathChars + 1 - dir.path().size(), L't');
    LongPathTree tree(top);
    tree.Write(top + L"\\game.dat", "x");
    std::int32_t failCount = 0;
    EXPECT_FALSE(CopyFiles(top, dir / L"dst", false, L"file_1", failCount));
    // Read directly after the copy, before any other call can replace the error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(failCount, 1);
    // The copy gives up before it touches the destination, so no empty folder is left that could
    // pass for a finished copy.
    EXPECT_FALSE(FileExists(dir / L"dst"));
    EXPECT_FALSE(DeletePath(top, L"file_1", failCount));
    // Still 1 after a second failing call, because DeletePath counts from zero and does not add to
    // the copy's failure.
    EXPECT_EQ(failCount, 1);
    EXPECT_TRUE(LongPathExists(top + L"\\game.dat"));
    // The single line comes from the deletion. The copy reports this failure through its result,
    // the count and the last error, and writes nothing to the log.
    EXPECT_THAT(LogLines(), ElementsAre(L"[Info] file_1 RemoveDirectory Fail, Error=206 : " + top));
}

}  // namespace
