// The file task run by run: copies, moves, deletions and removals with their log lines, the
// refusals that keep a task from destroying what it was not meant to, and the version filter.
#include "tasks/system/OperateFileTask.h"

#include "CaseNames.h"
#include "FileTrees.h"
#include "LaunchArguments.h"
#include "LoggedTest.h"
#include "TestFiles.h"
#include "base/FileSystem.h"
#include "base/Handles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

using namespace kickoff;
using namespace kickoff::test;
using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::StartsWith;
using testing::UnorderedElementsAre;

namespace {

// A summary line whose Error= value is the last code of whatever call came last.
testing::Matcher<const std::wstring&> Summary(const std::wstring& head, const std::wstring& tail)
{
    // The two ends are matched and the number between them is left open, so "[Info] file_1
    // CopyFiles Success, Fail Count 0, Error=183 : a->b" passes as well as one with Error=0.
    return AllOf(StartsWith(head + L", Error="), EndsWith(L" : " + tail));
}

bool IsFolderAt(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // The test for INVALID_FILE_ATTRIBUTES is needed because that value has all bits set, the
    // directory bit among them: a missing path would otherwise count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class OperateFileTaskTest : public LoggedTest {
protected:
    // Runs a task named file_1 in order, as the runner does, and checks that it leaves the
    // continue flag alone.
    static void Run(std::int32_t op, const std::wstring& src, const std::wstring& dst = L"", std::int32_t os = 0)
    {
        OperateFileTask task(1, L"file_1", {.src = src, .dst = dst, .op = op, .os = os}, ProgramGame());
        // Some expected lines contain an exact error code, so the task starts from a clear last
        // error and not from whatever the test's own file calls left behind.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(task.Run(), Next::Go);
    }
};

// --- copies ---------------------------------------------------------------------------------

struct CopyCase {
    const wchar_t* label;
    std::int32_t op;
    bool replaced;  // whether the files already at the target were replaced
};
KICKOFF_CASE_NAME(CopyCase, label)

class CopyOverExistingTest : public OperateFileTaskTest, public testing::WithParamInterface<CopyCase> {};

TEST_P(CopyOverExistingTest, ExistingTargetFilesStayOrAreReplaced)
{
    // Two of the three source files, a.txt and sub\c.txt, already have a counterpart at the
    // target, and b.txt has none. That gives the fail count of 2 for the operation that keeps
    // files, and shows that the conflicts do not stop b.txt from being copied.
    const std::wstring src = dir / L"src";
    const std::wstring dst = dir / L"dst";
    WriteBytes(src + L"\\a.txt", "new a");
    WriteBytes(src + L"\\b.txt", "new b");
    WriteBytes(src + L"\\sub\\c.txt", "new c");
    WriteBytes(dst + L"\\a.txt", "old a");
    WriteBytes(dst + L"\\sub\\c.txt", "old c");
    Run(GetParam().op, src, dst);

    const bool replaced = GetParam().replaced;
    EXPECT_EQ(ReadBytes(dst + L"\\a.txt"), replaced ? "new a" : "old a");
    EXPECT_EQ(ReadBytes(dst + L"\\sub\\c.txt"), replaced ? "new c" : "old c");
    EXPECT_EQ(ReadBytes(dst + L"\\b.txt"), "new b");
    std::vector<std::wstring> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    if (replaced) {
        EXPECT_THAT(lines, ElementsAre(Summary(L"[Info] file_1 CopyFiles Success, Fail Count 0", src + L"->" + dst)));
        return;
    }
    // The summary comes after the lines for single files. It is checked first and taken off, so
    // that the rest can be compared without regard to order, which depends on how the file system
    // lists the folder. Code 80 is ERROR_FILE_EXISTS.
    EXPECT_THAT(lines.back(), Summary(L"[Info] file_1 CopyFiles Fail, Fail Count 2", src + L"->" + dst));
    lines.pop_back();
    EXPECT_THAT(lines, UnorderedElementsAre(
                           L"[Error] file_1 CopyFile Fail, Error=80 : " + src + L"\\a.txt->" + dst + L"\\a.txt",
                           L"[Error] file_1 CopyFile Fail, Error=80 : " + src + L"\\sub\\c.txt->" + dst + L"\\sub\\c.txt"));
}

INSTANTIATE_TEST_SUITE_P(Ops, CopyOverExistingTest,
                         testing::Values(CopyCase{L"op1_keeps", 1, false}, CopyCase{L"op2_replaces", 2, true}));

TEST_F(OperateFileTaskTest, ReplacingCopyFailsOnReadOnlyTargetFiles)
{
    // Root on Wine writes through the read-only attribute, so the targets lie on R:, the
    // read-only view of W:, where writes fail as they do on a read-only file on Windows.
    DriveFolder writable(L'W');
    WriteBytes(writable / L"dst\\locked.cfg", "old");
    SetFileAttributesW((writable / L"dst\\locked.cfg").c_str(), FILE_ATTRIBUTE_READONLY);
    // Only the drive letter is exchanged, so dst names the same folder through the other drive.
    const std::wstring dst = L"R" + (writable / L"dst").substr(1);
    // Two probes decide whether the setup holds: the file must be readable through R: with the
    // bytes written on W:, and opening it for writing must fail. If the open succeeds, the
    // temporary UniqueFile owns the handle and the test is skipped.
    if (ReadBytes(dst + L"\\locked.cfg") != "old" ||
        UniqueFile(CreateFileW((dst + L"\\locked.cfg").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr))) {
        GTEST_SKIP() << "R: is not a read-only view of W: (the prefix could not mount it)";
    }
    const std::wstring src = dir / L"src";
    WriteBytes(src + L"\\locked.cfg", "new");
    Run(2, src, dst);

    EXPECT_EQ(ReadBytes(dst + L"\\locked.cfg"), "old");
    // A replacing copy leaves the read-only attribute in place and fails with code 5, access
    // denied, whereas a deletion clears the attribute first.
    EXPECT_NE(GetFileAttributesW((dst + L"\\locked.cfg").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_THAT(LogLines(),
                ElementsAre(L"[Error] file_1 CopyFile Fail, Error=5 : " + src + L"\\locked.cfg->" + dst + L"\\locked.cfg",
                            Summary(L"[Info] file_1 CopyFiles Fail, Fail Count 1", src + L"->" + dst)));
}

TEST_F(OperateFileTaskTest, FolderCopiedOntoItselfCopiesNothingAndSucceeds)
{
    WriteBytes(dir / L"game\\save.dat", "progress");
    const std::wstring src = dir / L"game";
    // The target differs from the source in case and in the trailing backslash, yet both name one
    // folder. A comparison of the plain strings would miss that, and operation 2 would then try to
    // copy the file over itself.
    const std::wstring dst = dir / L"GAME\\";
    Run(2, src, dst);
    EXPECT_EQ(ReadBytes(dir / L"game\\save.dat"), "progress");
    EXPECT_THAT(LogLines(), ElementsAre(L"[Info] file_1 CopyFile IsSamePath : " + src + L"->" + dst,
                                        Summary(L"[Info] file_1 CopyFiles Success, Fail Count 0", src + L"->" + dst)));
}

TEST_F(OperateFileTaskTest, SingleFileCopyDoesNotCreateTheTargetFolder)
{
    WriteBytes(dir / L"game.cfg", "x");
    // Code 3 is ERROR_PATH_NOT_FOUND: the parent folder is missing and is not made. A single file
    // has no CopyFile line of its own, so the summary is all that is logged, and its code can be
    // checked exactly.
    Run(1, dir / L"game.cfg", dir / L"missing\\game.cfg");
    EXPECT_FALSE(FileExists(dir / L"missing"));
    EXPECT_THAT(LogLines(), ElementsAre(L"[Info] file_1 CopyFiles Fail, Fail Count 1, Error=3 : " + dir / L"game.cfg->" +
                                        dir / L"missing\\game.cfg"));
}

TEST_F(OperateFileTaskTest, CopyLeavesOutEmptyFolders)
{
    WriteBytes(dir / L"src\\a.txt", "a");
    CreateDirectoryW((dir / L"src\\empty").c_str(), nullptr);
    // This folder holds nothing but another empty folder. It must be left out too, so a target
    // folder appears for the sake of a file somewhere below it, not for the source folder as such.
    CreateDirectoryW((dir / L"src\\nested").c_str(), nullptr);
    CreateDirectoryW((dir / L"src\\nested\\empty").c_str(), nullptr);
    Run(1, dir / L"src", dir / L"dst");
    EXPECT_EQ(ReadBytes(dir / L"dst\\a.txt"), "a");
    EXPECT_FALSE(FileExists(dir / L"dst\\empty"));
    EXPECT_FALSE(FileExists(dir / L"dst\\nested"));
}

// --- moves ----------------------------------------------------------------------------------

struct RenameCase {
    const wchar_t* label;
    std::int32_t op;
    bool folder;
    const wchar_t* targetDrive;   // the target's drive letter as written in dst
    const char* existingTarget;   // bytes of a file already at the target, or null
    bool moved;
};
KICKOFF_CASE_NAME(RenameCase, label)

class RenameTest : public OperateFileTaskTest, public testing::WithParamInterface<RenameCase> {
protected:
    // Source and target both lie on this drive, which is what makes a plain rename possible. The
    // test of moves across drives uses two such folders instead.
    DriveFolder drive{L'D'};
};

TEST_P(RenameTest, MoveOnOneDriveRenamesInOneStep)
{
    const RenameCase& c = GetParam();
    const std::wstring src = drive / L"src";
    if (c.folder) {
        WriteBytes(src + L"\\inner.txt", "moved");
    } else {
        WriteBytes(src, "moved");
    }
    std::wstring dst = drive / L"dst";
    // Only the first character changes. With "d" the target is still on the same drive as the
    // source, so a comparison of drive letters that minds case would wrongly choose the copy.
    dst.replace(0, 1, c.targetDrive);
    if (c.existingTarget != nullptr) {
        WriteBytes(dst, c.existingTarget);
    }
    // The identity has to be read before the run, since a successful move leaves nothing at src to
    // ask.
    const auto identity = FileIdentity(src);
    Run(c.op, src, dst);

    if (c.moved) {
        EXPECT_FALSE(FileExists(src));
        EXPECT_EQ(FileIdentity(dst), identity);  // the same file under a new name: no copy was made
        EXPECT_EQ(ReadBytes(c.folder ? dst + L"\\inner.txt" : dst), "moved");
        EXPECT_THAT(LogLines(), ElementsAre(Summary(L"[Info] file_1 MoveFileEx Success", src + L"->" + dst)));
    } else {
        EXPECT_EQ(ReadBytes(src), "moved");
        // A case with moved set to false must supply existingTarget, because the pointer is
        // compared as a string here. Code 183 in the line below is ERROR_ALREADY_EXISTS.
        EXPECT_EQ(ReadBytes(dst), c.existingTarget);
        EXPECT_THAT(LogLines(), ElementsAre(L"[Info] file_1 MoveFileEx Fail, Error=183 : " + src + L"->" + dst));
    }
}

// Operations 3 and 4 differ when something is in the way: with "old" at the target, 4 replaces it
// and 3 leaves both files as they were. With a free target both rename, be it a file or a folder.
INSTANTIATE_TEST_SUITE_P(
    Moves, RenameTest,
    testing::Values(RenameCase{L"op3_file", 3, false, L"D", nullptr, true},
                    RenameCase{L"op4_folder", 4, true, L"D", nullptr, true},
                    RenameCase{L"drive_letter_in_other_case", 3, true, L"d", nullptr, true},
                    RenameCase{L"op4_replaces_a_file", 4, false, L"D", "old", true},
                    RenameCase{L"op3_keeps_a_file", 3, false, L"D", "old", false}));

// A folder cannot be renamed onto another drive, so the task copies the tree and then deletes the
// source. Empty folders have to come along, unlike in a plain copy, because the deletion that
// follows would otherwise lose them.
TEST_F(OperateFileTaskTest, MoveAcrossDrivesCopiesThenDeletesAndKeepsEmptyFolders)
{
    DriveFolder from(L'D');
    DriveFolder to(L'E');
    const std::wstring src = from / L"save";
    const std::wstring dst = to / L"save";
    WriteBytes(src + L"\\slot1.dat", "one");
    WriteBytes(src + L"\\cfg\\keys.ini", "keys");
    CreateDirectoryW((src + L"\\screenshots").c_str(), nullptr);
    CreateDirectoryW((src + L"\\cfg\\empty").c_str(), nullptr);
    WriteBytes(from / L"single.cfg", "single");
    Run(3, src, dst);
    Run(4, from / L"single.cfg", to / L"single.cfg");

    EXPECT_FALSE(FileExists(src));
    EXPECT_EQ(ReadBytes(dst + L"\\slot1.dat"), "one");
    EXPECT_EQ(ReadBytes(dst + L"\\cfg\\keys.ini"), "keys");
    EXPECT_TRUE(IsFolderAt(dst + L"\\screenshots"));
    EXPECT_TRUE(IsFolderAt(dst + L"\\cfg\\empty"));
    EXPECT_FALSE(FileExists(from / L"single.cfg"));
    EXPECT_EQ(ReadBytes(to / L"single.cfg"), "single");
    // The order of the lines is part of the check: for both moves the copy's summary comes before
    // the deletion of the source. The deletion line says Directory or DeleteFile according to what
    // the source was.
    EXPECT_THAT(LogLines(),
                ElementsAre(Summary(L"[Info] file_1 CopyFiles Success, Fail Count 0", src + L"->" + dst),
                            L"[Info] file_1 Delete Directory Success, Fail Count 0 : " + src,
                            Summary(L"[Info] file_1 CopyFiles Success, Fail Count 0",
                                    from / L"single.cfg->" + to / L"single.cfg"),
                            L"[Info] file_1 DeleteFile Success, Fail Count 0 : " + from / L"single.cfg"));
}

struct OntoFolderCase {
    const wchar_t* label;
    std::int32_t op;
    bool sourceDeleted;
};
KICKOFF_CASE_NAME(OntoFolderCase, label)

class MoveOntoFolderTest : public OperateFileTaskTest, public testing::WithParamInterface<OntoFolderCase> {};

TEST_P(MoveOntoFolderTest, FolderOntoAnExistingFolderOnOneDriveCopiesThenDeletes)
{
    // The trees overlap in data\level.pak alone. patch.dll is new to the target and game.exe
    // exists only there, so the test can tell a merge from a replacement of the whole folder.
    const std::wstring src = dir / L"new";
    const std::wstring dst = dir / L"game";
    WriteBytes(src + L"\\patch.dll", "new dll");
    WriteBytes(src + L"\\data\\level.pak", "new level");
    WriteBytes(dst + L"\\data\\level.pak", "old level");
    WriteBytes(dst + L"\\game.exe", "exe");
    const auto identity = FileIdentity(src + L"\\patch.dll");
    Run(GetParam().op, src, dst);

    EXPECT_EQ(ReadBytes(dst + L"\\patch.dll"), "new dll");
    EXPECT_NE(FileIdentity(dst + L"\\patch.dll"), identity);  // copied, not renamed
    EXPECT_EQ(ReadBytes(dst + L"\\game.exe"), "exe");
    std::vector<std::wstring> lines = LogLines();
    if (GetParam().sourceDeleted) {
        EXPECT_FALSE(FileExists(src));
        EXPECT_EQ(ReadBytes(dst + L"\\data\\level.pak"), "new level");
        EXPECT_THAT(lines, ElementsAre(Summary(L"[Info] file_1 CopyFiles Success, Fail Count 0", src + L"->" + dst),
                                       L"[Info] file_1 Delete Directory Success, Fail Count 0 : " + src));
    } else {
        // One file could not be placed: the source stays whole.
        EXPECT_EQ(ReadBytes(src + L"\\data\\level.pak"), "new level");
        // patch.dll is now in both places: what was copied stays at the target, and the source is
        // not deleted once the fail count is above 0. No deletion line may appear in the log
        // either.
        EXPECT_EQ(ReadBytes(src + L"\\patch.dll"), "new dll");
        EXPECT_EQ(ReadBytes(dst + L"\\data\\level.pak"), "old level");
        EXPECT_THAT(lines, ElementsAre(L"[Error] file_1 CopyFile Fail, Error=80 : " + src + L"\\data\\level.pak->" +
                                           dst + L"\\data\\level.pak",
                                       Summary(L"[Info] file_1 CopyFiles Fail, Fail Count 1", src + L"->" + dst)));
    }
}

INSTANTIATE_TEST_SUITE_P(Ops, MoveOntoFolderTest,
                         testing::Values(OntoFolderCase{L"op4_replaces", 4, true},
                                         OntoFolderCase{L"op3_keeps_and_stops", 3, false}));

// --- refusals -------------------------------------------------------------------------------

struct RefusalCase {
    const wchar_t* label;
    std::int32_t op;
    const wchar_t* src;  // below the test folder
    const wchar_t* dst;
    const wchar_t* line;  // after "[Error] file_1 Refused, "; %S and %D stand for the paths
};
KICKOFF_CASE_NAME(RefusalCase, label)

class RefusalTest : public OperateFileTaskTest, public testing::WithParamInterface<RefusalCase> {};

// Each case tries to copy or move the game folder into or onto itself. The refusal must come
// before the first file is touched, so both files keep their bytes, no target folder appears, and
// the log holds the refusal without any summary.
TEST_P(RefusalTest, NothingIsTouched)
{
    const RefusalCase& c = GetParam();
    WriteBytes(dir / L"game\\save.dat", "progress");
    WriteBytes(dir / L"game\\sub\\more.dat", "more");
    const std::wstring src = dir / c.src;
    const std::wstring dst = dir / c.dst;
    Run(c.op, src, dst);

    EXPECT_EQ(ReadBytes(dir / L"game\\save.dat"), "progress");
    EXPECT_EQ(ReadBytes(dir / L"game\\sub\\more.dat"), "more");
    EXPECT_FALSE(FileExists(dir / L"game\\sub\\copy"));
    EXPECT_FALSE(FileExists(dir / L"game\\copy"));
    std::wstring line = std::wstring(L"[Error] file_1 Refused, ") + c.line;
    // The text of a case must contain %S, since replace throws when find comes back with npos. %D
    // is looked up first and may be absent. "Move Onto Itself : %S->%D" thus becomes the same text
    // with the two full paths, spelled as the task was given them.
    line.replace(line.find(L"%S"), 2, src);
    if (const std::size_t at = line.find(L"%D"); at != std::wstring::npos) {
        line.replace(at, 2, dst);
    }
    EXPECT_THAT(LogLines(), ElementsAre(line));
}

// The paths must be resolved before they are compared: GAME\.\copy is game\copy in another
// spelling, and game\sub\.. leads back to game. A check of the beginning of the raw strings would
// let both through.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    testing::Values(RefusalCase{L"copy_into_subfolder", 2, L"game", L"game\\sub\\copy", L"Target Inside Source : %S->%D"},
                    RefusalCase{L"copy_into_itself_by_other_name", 1, L"game", L"GAME\\.\\copy",
                                L"Target Inside Source : %S->%D"},
                    RefusalCase{L"move_into_subfolder", 4, L"game", L"game\\sub\\copy",
                                L"Target Inside Source : %S->%D"},
                    RefusalCase{L"move_into_new_subfolder", 3, L"game", L"game\\copy", L"Target Inside Source : %S->%D"},
                    RefusalCase{L"move_onto_itself", 4, L"game", L"GAME", L"Move Onto Itself : %S->%D"},
                    RefusalCase{L"move_onto_itself_through_dotdot", 3, L"game", L"game\\sub\\..",
                                L"Move Onto Itself : %S->%D"}));

TEST_F(OperateFileTaskTest, DriveRootIsNeverDeletedNorMovedAway)
{
    // R: is read-only when the prefix could mount it, so even a faulty refusal deletes nothing.
    if (GetFileAttributesW(L"R:\\") == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no test drive R:";
    }
    DriveFolder target(L'E');
    Run(5, L"R:\\");
    // The second spelling has a small letter and a trailing dot, but is the same drive root. A
    // move is refused as well as a deletion, since it would end by deleting its source, and the
    // refusal comes before anything is copied to E:.
    Run(4, L"r:\\.", target / L"all");
    EXPECT_FALSE(FileExists(target / L"all"));
    EXPECT_THAT(LogLines(), ElementsAre(L"[Error] file_1 Refused, Protected Folder : R:\\",
                                        L"[Error] file_1 Refused, Protected Folder : r:\\."));
}

// --- deletions and removals -----------------------------------------------------------------

TEST_F(OperateFileTaskTest, DeleteResetsReadOnlyAndReportsTheKindOfPath)
{
    WriteBytes(dir / L"ro.cfg", "x");
    // Windows refuses to delete a file while it is read-only, so the task has to clear the
    // attribute first. The file in cache\deep shows that this also happens inside a tree, and for
    // hidden files.
    SetFileAttributesW((dir / L"ro.cfg").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteBytes(dir / L"cache\\a.bin", "x");
    WriteBytes(dir / L"cache\\deep\\b.bin", "x");
    SetFileAttributesW((dir / L"cache\\deep\\b.bin").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    Run(5, dir / L"ro.cfg");
    Run(5, dir / L"cache");
    EXPECT_FALSE(FileExists(dir / L"ro.cfg"));
    EXPECT_FALSE(FileExists(dir / L"cache"));
    EXPECT_THAT(LogLines(), ElementsAre(L"[Info] file_1 DeleteFile Success, Fail Count 0 : " + dir / L"ro.cfg",
                                        L"[Info] file_1 Delete Directory Success, Fail Count 0 : " + dir / L"cache"));
}

TEST_F(OperateFileTaskTest, DeleteOfATreeWithAFolderLinkKeepsWhatTheLinkPointsTo)
{
    WriteBytes(dir / L"profile\\save.dat", "progress");
    WriteBytes(dir / L"profile\\sub\\more.dat", "more");
    WriteBytes(dir / L"game\\cache.bin", "x");
    // The link sits inside the folder to be deleted and points to a folder outside it. A deletion
    // that walked through the link like an ordinary folder would destroy the files in profile.
    UnixFolderLink link(dir / L"game\\save", dir / L"profile");
    if (!link.made()) {
        GTEST_SKIP() << "folder links are made on the Unix side of Wine";
    }
    Run(5, dir / L"game");
    EXPECT_EQ(ReadBytes(dir / L"profile\\save.dat"), "progress");
    EXPECT_EQ(ReadBytes(dir / L"profile\\sub\\more.dat"), "more");
    EXPECT_FALSE(FileExists(dir / L"game\\cache.bin"));
    // Wine cannot remove the link itself, so the folder that holds it stays too.
    const std::vector<std::wstring> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    // Success and failure both fit this beginning, because the outcome for the link differs
    // between systems. What must hold is that the files behind it survive and cache.bin is gone.
    EXPECT_THAT(lines.back(), StartsWith(L"[Info] file_1 Delete Directory "));
}

TEST_F(OperateFileTaskTest, MoveAcrossDrivesOfATreeWithAFolderLinkCopiesThroughItAndKeepsItsTarget)
{
    DriveFolder from(L'D');
    DriveFolder to(L'F');
    WriteBytes(from / L"profile\\save.dat", "progress");
    WriteBytes(from / L"game\\game.exe", "exe");
    UnixFolderLink link(from / L"game\\save", from / L"profile");
    if (!link.made()) {
        GTEST_SKIP() << "folder links are made on the Unix side of Wine";
    }
    // The two halves of the move treat the link differently. The copy follows it, so save.dat
    // arrives on F: as a file in game\save, while the deletion must stop at the link and leave the
    // profile folder on D: whole.
    Run(4, from / L"game", to / L"game");
    EXPECT_EQ(ReadBytes(to / L"game\\save\\save.dat"), "progress");
    EXPECT_EQ(ReadBytes(to / L"game\\game.exe"), "exe");
    EXPECT_EQ(ReadBytes(from / L"profile\\save.dat"), "progress");
    EXPECT_FALSE(FileExists(from / L"game\\game.exe"));
}

struct RemoveCase {
    const wchar_t* label;
    const wchar_t* path;  // below the test folder
    bool removed;
};
KICKOFF_CASE_NAME(RemoveCase, label)

class RemoveTest : public OperateFileTaskTest, public testing::WithParamInterface<RemoveCase> {};

// Operation 6 takes away one entry and does not descend, in contrast to operation 5, which deletes
// a whole tree. For that reason full\inner.txt has to survive in all three cases, including the
// one aimed at its own folder.
TEST_P(RemoveTest, RemovesOneFileOrEmptyFolder)
{
    WriteBytes(dir / L"ro.txt", "x");
    SetFileAttributesW((dir / L"ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    CreateDirectoryW((dir / L"empty").c_str(), nullptr);
    WriteBytes(dir / L"full\\inner.txt", "x");
    const std::wstring path = dir / GetParam().path;
    Run(6, path);

    EXPECT_EQ(FileExists(path), !GetParam().removed);
    EXPECT_TRUE(FileExists(dir / L"full\\inner.txt"));
    const std::vector<std::wstring> lines = LogLines();
    if (GetParam().removed) {
        EXPECT_THAT(lines, ElementsAre(StartsWith(L"[Info] file_1 Remove File Success: " + path + L", Error=")));
    } else {
        // Code 145 is ERROR_DIR_NOT_EMPTY, the system's answer to removing a folder that still has
        // entries. It is checked exactly here, while the code after a success is left open.
        EXPECT_THAT(lines, ElementsAre(L"[Info] file_1 Remove File Fail: " + path + L", Error=145"));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RemoveTest,
                         testing::Values(RemoveCase{L"read_only_file", L"ro.txt", true},
                                         RemoveCase{L"empty_folder", L"empty", true},
                                         RemoveCase{L"folder_with_files", L"full", false}));

// --- paths past the walk's buffers ----------------------------------------------------------

struct LongPathCase {
    const wchar_t* label;
    bool longSource;  // the source entry is past the buffer; otherwise the target entry is
};
KICKOFF_CASE_NAME(LongPathCase, label)

class LongPathCopyTest : public OperateFileTaskTest, public testing::WithParamInterface<LongPathCase> {};

// The run of p takes up what the test folder's path leaves, so the deep path has a fixed distance
// to the buffer's end wherever the test folder lies. That folder's path must be shorter than
// kFilePathChars - 30, or the unsigned subtraction would wrap.
TEST_P(LongPathCopyTest, EntryPastTheBufferFailsAndNeverHitsTheNameACutWouldGive)
{
    // One side lies so deep that the long file's path there passes the buffer by ten
    // characters while its neighbours fit; the other side is short. Beside the long name, on
    // the deep side, lies the file that the long path cut to the buffer would name.
    const std::wstring deep = dir / std::wstring(kFilePathChars - 30 - dir.path().size(), L'p');
    const std::wstring shallow = dir / L"s";
    const bool longSource = GetParam().longSource;
    const std::wstring src = longSource ? deep : shallow;
    const std::wstring dst = longSource ? shallow : deep;
    const std::wstring longName(40, L'n');
    // This is the start of longName, just long enough that deep, a backslash and cutName together
    // make exactly kFilePathChars characters. As the name consists of the same letter throughout,
    // the sibling differs from the long file in length alone.
    const std::wstring cutName = (deep + L"\\" + longName).substr(deep.size() + 1, kFilePathChars - deep.size() - 1);
    LongPathTree tree(deep);
    tree.Write(src + L"\\" + longName, "long file");
    tree.Write(src + L"\\other.txt", "other");
    tree.Write(deep + L"\\" + cutName, "sibling");
    // Operation 2 matters here: it overwrites, so a shortened target path would really damage the
    // sibling, where operation 1 would merely report that the file exists.
    Run(2, src, dst);

    // Cut on the source side, the sibling would be copied under the long name; cut on the
    // target side, the long file would overwrite the sibling.
    EXPECT_FALSE(LongPathExists(dst + L"\\" + longName));
    EXPECT_EQ(ReadBytes(deep + L"\\" + cutName), "sibling");
    if (longSource) {
        EXPECT_EQ(ReadBytes(dst + L"\\" + cutName), "sibling");  // an ordinary file of the tree
    }
    // The failure of one entry does not end the walk: other.txt still arrives, and the count is 1.
    // Code 206 is ERROR_FILENAME_EXCED_RANGE, logged with both paths in full length.
    EXPECT_EQ(ReadBytes(dst + L"\\other.txt"), "other");
    EXPECT_THAT(LogLines(), ElementsAre(L"[Error] file_1 CopyFile Fail, Error=206 : " + src + L"\\" + longName + L"->" +
                                            dst + L"\\" + longName,
                                        Summary(L"[Info] file_1 CopyFiles Fail, Fail Count 1", src + L"->" + dst)));
}

INSTANTIATE_TEST_SUITE_P(Sides, LongPathCopyTest,
                         testing::Values(LongPathCase{L"long_source", true}, LongPathCase{L"long_target", false}));

// --- what runs and what does not ------------------------------------------------------------

struct OsCase {
    std::int32_t os;
    std::uint32_t major;
    std::uint32_t minor;
    bool runs;
};
// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// OsCase. The case {1, 6, 2, false} prints as os1_on_6_2.
void PrintTo(const OsCase& c, std::ostream* os)
{
    *os << "os" << c.os << "_on_" << c.major << "_" << c.minor;
}

// The filter is a plain function of three numbers, so this fixture needs neither a test folder nor
// a log, and versions other than the running system's can be tried.
class OsFilterTest : public testing::TestWithParam<OsCase> {};

TEST_P(OsFilterTest, VersionDecidesWhetherTheTaskRuns)
{
    EXPECT_EQ(OsFilterAllows(GetParam().os, GetParam().major, GetParam().minor), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, OsFilterTest,
    testing::Values(OsCase{0, 6, 1, true}, OsCase{-4, 10, 0, true}, OsCase{0, 0, 0, true}, OsCase{1, 6, 1, true},
                    OsCase{1, 6, 2, false}, OsCase{1, 10, 0, false}, OsCase{1, 0, 0, false}, OsCase{2, 10, 0, true},
                    OsCase{2, 10, 5, true}, OsCase{2, 6, 1, false}, OsCase{2, 11, 0, false}, OsCase{3, 10, 0, false},
                    OsCase{3, 6, 1, false}));

TEST_F(OperateFileTaskTest, UnknownOsValueStopsTheTaskWithBothLines)
{
    WriteBytes(dir / L"a.txt", "x");
    // The value 7 is unknown and stops the copy with an error line and a stop line, whereas -1
    // counts as no restriction and the second copy goes ahead. The stop line names the running
    // system's version, so just its beginning is compared.
    Run(1, dir / L"a.txt", dir / L"b.txt", 7);
    Run(1, dir / L"a.txt", dir / L"c.txt", -1);
    EXPECT_FALSE(FileExists(dir / L"b.txt"));
    EXPECT_TRUE(FileExists(dir / L"c.txt"));
    EXPECT_THAT(LogLines(), ElementsAre(L"[Error] file_1 Unknown os: 7", StartsWith(L"[Info] file_1 Stop Task: 7, os version "),
                                        Summary(L"[Info] file_1 CopyFiles Success, Fail Count 0",
                                                dir / L"a.txt->" + dir / L"c.txt")));
}

TEST_F(OperateFileTaskTest, UnknownOperationsDoNothing)
{
    WriteBytes(dir / L"src\\a.txt", "x");
    // The values 0 and 7 lie directly on either side of the operations 1 to 6 used in the other
    // tests. Unlike an unknown os value, an unknown operation leaves no line in the log.
    for (std::int32_t op : {0, 7, -1}) {
        Run(op, dir / L"src", dir / L"dst");
    }
    EXPECT_TRUE(FileExists(dir / L"src\\a.txt"));
    EXPECT_FALSE(FileExists(dir / L"dst"));
    EXPECT_THAT(LogLines(), IsEmpty());
}

TEST_F(OperateFileTaskTest, UnresolvableOrMissingPathsEndTheTask)
{
    WriteBytes(dir / L"a.txt", "x");
    // The three runs fail at different points: the source holds an unknown variable, the source
    // does not exist, and the target holds an unknown folder name. The last is a move, so a.txt
    // must still be there afterwards.
    Run(1, L"%KT_NO_SUCH_VARIABLE%\\a.txt", dir / L"b.txt");
    Run(2, dir / L"missing.txt", dir / L"b.txt");
    Run(3, dir / L"a.txt", L"$CSIDL_NO_SUCH$\\b.txt");
    EXPECT_TRUE(FileExists(dir / L"a.txt"));
    EXPECT_FALSE(FileExists(dir / L"b.txt"));
    // A path that cannot be resolved gives two lines, one from the replacement of variables and
    // one from the task, which quotes the path as written. A missing file gives one. No summary
    // follows, as no copy or move was begun.
    EXPECT_THAT(LogLines(),
                ElementsAre(StartsWith(L"[Error] ReplacePathVariable Get Environment Variable Fail ev=KT_NO_SUCH_VARIABLE"),
                            L"[Error] file_1 Get Path Fail : %KT_NO_SUCH_VARIABLE%\\a.txt",
                            L"[Error] file_1 File Not Exist: " + dir / L"missing.txt",
                            StartsWith(L"[Error] ReplacePathVariable GetCsidlPath Fail CSIDL=$CSIDL_NO_SUCH$"),
                            L"[Error] file_1 Get Path Fail : $CSIDL_NO_SUCH$\\b.txt"));
}

TEST_F(OperateFileTaskTest, TaskOnItsOwnThreadHasNoContinueFlag)
{
    WriteBytes(dir / L"a.txt", "x");
    // The fixture's Run is bypassed because it leaves wait at its default and expects Next::Go.
    // With wait at 0 the returned value is deliberately ignored, and the copied file is the proof
    // that the task did its work.
    OperateFileTask task(1, L"file_1", {.src = dir / L"a.txt", .dst = dir / L"b.txt", .op = 2, .wait = 0},
                         ProgramGame());
    EXPECT_EQ(task.wait, 0);
    (void)task.Run();
    EXPECT_TRUE(FileExists(dir / L"b.txt"));
}

}  // namespace
