// The archive host's process and block protocol: command line, list phase, start, final
// states and exit code, the library's loading, and what happens when the parent or the
// library misbehaves. The host runs as the real x64 test host under Wine, in a folder of its
// own with the stand-in library; this program plays the parent.
#include "archost/HostMain.h"

#include "CaseNames.h"
#include "HostHarness.h"
#include "RecordText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>

namespace archost::test {
namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time can't bend the limits checked below. The
// cast cuts to whole milliseconds: 2,999.9 ms counts as 2999.
long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool LibraryCalled(const std::vector<std::string>& record)
{
    return !RecordValue(record, "test ", "names").empty() || !RecordValue(record, "extract ", "names").empty();
}

// --- Command line ------------------------------------------------------------------------

struct CommandLineCase {
    const char* label;
    std::wstring commandLine;
    bool taken;
    // Compared only when taken is true; the refused cases leave it empty.
    std::wstring name;
};
KICKOFF_CASE_NAME(CommandLineCase, label)

class MappingNameTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(MappingNameTest, TakesEverythingAfterTheProgramName)
{
    const CommandLineCase& c = GetParam();
    // The preset text shows whether a refused command line leaves the caller's string alone; an
    // empty start value would hide a function that clears it.
    std::wstring name = L"unchanged";
    EXPECT_EQ(MappingNameFromCommandLine(c.commandLine.c_str(), name), c.taken);
    EXPECT_EQ(name, c.taken ? c.name : L"unchanged");
}

// Only the blanks between the program and the name are dropped. Quotes and trailing blanks belong
// to the name, so `"my arc" two ` keeps its last blank. A closing quote ends the program's name by
// itself, with no blank needed behind it. The longest name taken is 2047 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, MappingNameTest,
    testing::Values(
        CommandLineCase{"quoted program with a blank", L"\"C:\\Program Files\\ArcHost32.exe\" Local\\arc-1", true,
                        L"Local\\arc-1"},
        CommandLineCase{"bare program", L"ArcHost32.exe arc-1", true, L"arc-1"},
        CommandLineCase{"blanks and quotes kept", L"ArcHost32.exe \t \"my arc\" two ", true, L"\"my arc\" two "},
        CommandLineCase{"quote right behind the program", L"\"ArcHost32.exe\"arc-1", true, L"arc-1"},
        CommandLineCase{"program only", L"ArcHost32.exe", false, L""},
        CommandLineCase{"program and blanks", L"\"ArcHost32.exe\"   ", false, L""},
        CommandLineCase{"2047 characters", L"h " + std::wstring(2047, L'n'), true, std::wstring(2047, L'n')},
        // Cutting would name some other mapping.
        CommandLineCase{"2048 characters", L"h " + std::wstring(2048, L'n'), false, L""}));

// --- Runs without a block ----------------------------------------------------------------

TEST(ArcHostWithoutBlock, EndsWithZeroWhenTheMappingDoesNotExist)
{
    // The empty second entry covers a start with no mapping name at all. Each pass makes its own
    // HostRun, so the record checked belongs to that pass alone.
    for (const std::wstring& arguments : {std::wstring(L"Local\\NoSuchArcHostMapping"), std::wstring()}) {
        HostRun run;
        run.StartWith(arguments);
        EXPECT_EQ(run.host.Wait(15'000), 0u) << kickoff::test::Narrow(arguments);
        EXPECT_TRUE(run.folder.Record().empty()) << "the library is loaded only for a block";
    }
}

TEST(ArcHostWithoutBlock, LeavesAMappingSmallerThanTheBlockUntouched)
{
    HostFolder folder;
    // The mapping exists and can be opened by name, but is too small for a block. The host has to
    // notice this before it writes even a state, or the zero check below fails.
    ParentMapping small(4096);
    Process host = StartProgram(folder.HostPath(), small.name());
    EXPECT_EQ(host.Wait(15'000), 0u);
    for (int i = 0; i < 4096; ++i) {
        // ASSERT stops at the first changed byte; EXPECT could report thousands of them.
        ASSERT_EQ(small.bytes()[i], 0) << "byte " << i;
    }
}

TEST(ArcHostWithoutBlock, DoesNotCutAnOverlongNameToAnExistingMapping)
{
    HostFolder folder;
    const std::wstring name = L"Local\\" + std::wstring(2047 - 6, L'm');
    const kickoff::UniqueHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockBytes, name.c_str()));
    // Without a mapping under the cut name the check would pass whatever the host did, so the test
    // is skipped instead.
    if (!mapping) {
        GTEST_SKIP() << "this system takes no mapping name of 2047 characters (error " << GetLastError() << ")";
    }
    const kickoff::UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, kBlockBytes));
    ASSERT_TRUE(view);
    Process host = StartProgram(folder.HostPath(), name + L"X");
    EXPECT_EQ(host.Wait(15'000), 0u);
    // A new mapping backed by the paging file is filled with zeros, so a state still at 0 means
    // that the host posted nothing here.
    EXPECT_EQ(LoadState(*static_cast<HostBlock*>(view.get())), 0);
}

// --- The library's loading ---------------------------------------------------------------

struct LibraryCase {
    const char* label;
    std::wstring besideHost;     // copied beside the host as UnAceV2.Dll; empty: none
    bool inCurrentFolder;        // a working stand-in in the host's current folder
    bool loadedBeside;           // the copy beside the host was loaded (and let go again)
};
KICKOFF_CASE_NAME(LibraryCase, label)

class LibraryLoadTest : public testing::TestWithParam<LibraryCase> {};

// A library counts only if it lies beside the host and has the needed functions. Every case ends
// in state NoLibrary with exit code 0, so the parent has to learn the reason from the block and
// not from the exit code.
TEST_P(LibraryLoadTest, WithoutAFullLibraryBesideTheHostReportsNoLibrary)
{
    const LibraryCase& c = GetParam();
    HostRun run(c.besideHost);
    kickoff::test::TempDir current(L"archost-current");
    if (c.inCurrentFolder) {
        ASSERT_TRUE(CopyFileW(StandInLibrary().c_str(), (current / L"UnAceV2.Dll").c_str(), FALSE));
    }
    // The host's current folder is kept apart from its own folder. Windows' usual DLL search can
    // include the current folder, and the second case would catch a host that relies on it.
    run.Start(current.path());
    ASSERT_TRUE(run.WaitForHost(HostState::NoLibrary));
    EXPECT_EQ(run.host.Wait(15'000), 0u);
    EXPECT_FALSE(kickoff::test::FileExists(current / L"UnAceV2.record")) << "the current folder's library was loaded";
    const std::vector<std::string> record = run.folder.Record();
    // For a copy that lacks a function, the record must hold "load" and nothing else: the library
    // was loaded, but none of its functions left a line.
    EXPECT_EQ(record, c.loadedBeside ? std::vector<std::string>{"load"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, LibraryLoadTest,
                         testing::Values(LibraryCase{"none anywhere", L"", false, false},
                                         LibraryCase{"only in the current folder", L"", true, false},
                                         LibraryCase{"without ACEReadArchiveData",
                                                     StandInLibrary(L"ACEReadArchiveData"), false, true},
                                         LibraryCase{"without ACEExtract", StandInLibrary(L"ACEExtract"), false, true}));

// --- List phase --------------------------------------------------------------------------

// A run whose list is posted as raw bytes; the library's form of the names is in the record.
RunOutcome RunWithList(HostRun& run, const std::string& listBytes)
{
    run.Start();
    EXPECT_TRUE(run.WaitForHost(HostState::Ready));
    // When the list isn't taken, no start is posted. Serve still gathers the final state, the exit
    // code and the record, which the refused cases of NameListTest check.
    if (!run.PostList(listBytes)) {
        return run.Serve({}, 15'000, Code(HostState::ListPosted));
    }
    // The start fields lie in the same bytes as the list and overwrite it here. The names can
    // reach the library whole only if the host has made its own copy by the time it reports
    // ListTaken.
    run.PostStart({});
    return run.Serve();
}

struct ListCase {
    const char* label;
    std::string posted;  // from offset 4
    bool taken;
    std::string libraryForm;  // the names as the library gets them (without their NUL)
};
KICKOFF_CASE_NAME(ListCase, label)

std::string Repeated(const std::string& name, int count, char separator)
{
    // Every name gets its number and a separator, the last one too: "a", 2 and NUL give a0 NUL a1
    // NUL. A posted list therefore needs one more NUL as its end. With 300 names of the long form
    // the text comes to 6190 bytes.
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += name + std::to_string(i) + separator;
    }
    return text;
}

// A name whose NUL is the block's last byte, followed by whatever `after` adds.
std::string NameToBlockEnd(const std::string& after)
{
    // The run of n shrinks by the length of `after`, so the result always fills the block exactly
    // from the list's offset. With an empty `after`, the name's NUL is the last byte and no room
    // is left for a list end. With one NUL in `after`, the name's NUL moves one byte forward and
    // the list end takes the last byte.
    return std::string(kBlockBytes - kNameListOffset - 1 - after.size(), 'n') + std::string(1, '\0') + after;
}

class NameListTest : public testing::TestWithParam<ListCase> {};

// The block holds each name with a NUL behind it and an empty name as the end; the library gets a
// CR in place of each NUL. A list whose end isn't found inside the block must fail before any
// library call.
TEST_P(NameListTest, ReachesTheLibraryInItsForm)
{
    const ListCase& c = GetParam();
    HostRun run;
    const RunOutcome outcome = RunWithList(run, c.posted);
    EXPECT_EQ(outcome.exitCode, 0u);
    if (c.taken) {
        EXPECT_EQ(outcome.finalState, Code(HostState::Done));
        EXPECT_EQ(RecordValue(outcome.record, "test ", "names"), QuotedBytes(c.libraryForm));
    } else {
        EXPECT_EQ(outcome.finalState, Code(HostState::Failed));
        EXPECT_FALSE(LibraryCalled(outcome.record));
    }
}

// The explicit lengths matter: a std::string made from the bare literal would stop at the first
// NUL, so "a\0b" would become just "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, NameListTest,
    testing::Values(
        ListCase{"empty", std::string(1, '\0'), true, ""},
        ListCase{"a and b", std::string("a\0b\0\0", 5), true, "a\rb\r"},
        ListCase{"8-bit names and blanks byte for byte", std::string("Spiele\\Caf\xE9 \xFC.bin\0 x y \0\0", 24), true,
                 "Spiele\\Caf\xE9 \xFC.bin\r x y \r"},
        ListCase{"running on past archiveName", Repeated("folder\\long-name-", 300, '\0') + std::string(1, '\0'), true,
                 Repeated("folder\\long-name-", 300, '\r')},
        ListCase{"name ending on the last byte, no list end", NameToBlockEnd(""), false, ""},
        ListCase{"list end on the last byte", NameToBlockEnd(std::string(1, '\0')), true,
                 std::string(kBlockBytes - kNameListOffset - 2, 'n') + "\r"},
        ListCase{"no NUL up to the block's end", std::string(kBlockBytes - kNameListOffset, 'x'), false, ""}));

// After ListTaken the parent may post another list instead of a start. The host then has to drop
// its first copy, not add to it.
TEST(ArcHostListPhase, ASecondListReplacesTheFirstWhole)
{
    HostRun run;
    run.Start();
    ASSERT_TRUE(run.WaitForHost(HostState::Ready));
    ASSERT_TRUE(run.PostList(ListBytes({"first-and-longer.txt", "second.txt", "third.txt"})));
    // The first list takes 43 bytes, so this wipes all of it. If an old name still turns up, it
    // must come from the host's own copy and not from leftovers in the block.
    std::memset(run.mapping.bytes() + kNameListOffset, 0, 64);
    ASSERT_TRUE(run.PostList(ListBytes({"x"})));
    run.PostStart({});
    const RunOutcome outcome = run.Serve();
    EXPECT_EQ(outcome.finalState, Code(HostState::Done));
    EXPECT_EQ(RecordValue(outcome.record, "test ", "names"), QuotedBytes("x\r"));
}

// Start is no valid answer to Ready. The host doesn't fail at once here, but goes on waiting for a
// list until its ten seconds are over. ListTakenReplyTest shows the opposite for the state after
// the list.
TEST(ArcHostListPhase, StartWithoutAListFailsAfterTenSeconds)
{
    HostRun run;
    run.Start();
    ASSERT_TRUE(run.WaitForHost(HostState::Ready));
    const auto start = Clock::now();
    StoreState(run.block(), HostState::Start);
    EXPECT_TRUE(run.WaitForHost(HostState::Failed, 20'000));
    const long long waited = MsSince(start);
    // The lower bound is a little under ten seconds because the host may count from its Ready,
    // which comes shortly before this clock starts. The upper bound leaves room for a slow
    // machine.
    EXPECT_GE(waited, 9'900);
    EXPECT_LT(waited, 15'000);
    EXPECT_EQ(run.host.Wait(5'000), 0u);
    EXPECT_FALSE(LibraryCalled(run.folder.Record()));
}

class ListTakenReplyTest : public testing::TestWithParam<std::int32_t> {};

// Once the list is taken, only another ListPosted or a Start carries the run on.
TEST_P(ListTakenReplyTest, AnyReplyButListOrStartFailsAtOnce)
{
    HostRun run;
    run.Start();
    ASSERT_TRUE(run.WaitForHost(HostState::Ready));
    ASSERT_TRUE(run.PostList(ListBytes({"a"})));
    const auto start = Clock::now();
    StoreState(run.block(), GetParam());
    EXPECT_TRUE(run.WaitForHost(HostState::Failed, 20'000));
    // Far below the ten seconds of a timeout, so a host that merely waits out the wrong state
    // can't pass.
    EXPECT_LT(MsSince(start), 3'000);
    EXPECT_EQ(run.host.Wait(5'000), 0u);
    EXPECT_FALSE(LibraryCalled(run.folder.Record()));
}

// The values mix states that have no place at this point with plain numbers, among them 0 and a
// negative one.
INSTANTIATE_TEST_SUITE_P(Replies, ListTakenReplyTest,
                         testing::Values(Code(HostState::NoLibrary), 0, Code(HostState::Done),
                                         Code(HostState::NoticeSeen), 1000, -1));

// --- Start and outcome -------------------------------------------------------------------

struct ResultCase {
    const char* label;
    int result;
    bool testOnly;
    HostState expected;
};
KICKOFF_CASE_NAME(ResultCase, label)

class ResultTest : public testing::TestWithParam<ResultCase> {};

// The script sets what the library's call returns. Only 0 and 255 count as success, for testing
// and extracting alike. The exit code stays 0 even for a failed run, so the parent must read the
// outcome from the block's state.
TEST_P(ResultTest, LibraryResultGivesTheFinalState)
{
    const ResultCase& c = GetParam();
    HostRun run;
    run.folder.WriteScript("result " + std::to_string(c.result) + "\n");
    RunOrder order;
    order.testOnly = c.testOnly;
    const RunOutcome outcome = run.Run(order);
    EXPECT_EQ(outcome.finalState, Code(c.expected));
    EXPECT_EQ(outcome.exitCode, 0u);
    // The result as the last line shows that the call came back, so the final state follows from
    // its value and not from a fault.
    EXPECT_EQ(outcome.record.back(), "result " + std::to_string(c.result));
}

// 256 and -1 check that the whole int is compared: their low bytes are 0 and 255, so a result cut
// to one byte would pass for success.
INSTANTIATE_TEST_SUITE_P(Cases, ResultTest,
                         testing::Values(ResultCase{"0 test", 0, true, HostState::Done},
                                         ResultCase{"0 extract", 0, false, HostState::Done},
                                         ResultCase{"255 test", 255, true, HostState::Done},
                                         ResultCase{"255 extract", 255, false, HostState::Done},
                                         ResultCase{"1 test", 1, true, HostState::Failed},
                                         ResultCase{"254 extract", 254, false, HostState::Failed},
                                         ResultCase{"256 test", 256, true, HostState::Failed},
                                         ResultCase{"-1 extract", -1, false, HostState::Failed}));

// Names one text field by its place and size in the block, so the same test can fill any of them.
struct UnendedTextCase {
    const char* label;
    std::size_t offset;
    std::size_t bytes;
};
KICKOFF_CASE_NAME(UnendedTextCase, label)

class UnendedStartTextTest : public testing::TestWithParam<UnendedTextCase> {};

// The library gets these fields as pointers into the block and would read on past them.
TEST_P(UnendedStartTextTest, FailsWithoutCallingTheLibrary)
{
    const UnendedTextCase& c = GetParam();
    HostRun run;
    run.Start();
    ASSERT_TRUE(run.WaitForHost(HostState::Ready));
    ASSERT_TRUE(run.PostList(ListBytes({"a"})));
    RunOrder order;
    order.password = "pw";
    // The fields are written apart from the state because the overwriting has to come between the
    // two. Once Start is stored, the host may read the block at any moment.
    WriteStartFields(run.block(), order);
    // Fills the field up to and including its last byte, so no NUL is left anywhere in it.
    std::memset(run.mapping.bytes() + c.offset, 'z', c.bytes);
    StoreState(run.block(), HostState::Start);
    const RunOutcome outcome = run.Serve();
    EXPECT_EQ(outcome.finalState, Code(HostState::Failed));
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_FALSE(LibraryCalled(outcome.record));
}

INSTANTIATE_TEST_SUITE_P(Fields, UnendedStartTextTest,
                         testing::Values(UnendedTextCase{"archiveName", offsetof(HostBlock, archiveName), kTextField},
                                         UnendedTextCase{"destDir", offsetof(HostBlock, destDir), kTextField},
                                         UnendedTextCase{"password", offsetof(HostBlock, password), kPasswordField}));

// --- A library that faults --------------------------------------------------------------

struct FaultCase {
    const char* label;
    const char* script;
    bool duringInit;
    const char* lastRecorded;  // the stand-in's last line before the exception
};
KICKOFF_CASE_NAME(FaultCase, label)

class LibraryFaultTest : public testing::TestWithParam<FaultCase> {};

// An exception inside the library must be caught by the host, which then still posts Failed and
// ends with 0. An uncaught one would end the process with some other code and leave the parent
// without a final state.
TEST_P(LibraryFaultTest, EndsTheRunAsFailedNotTheHost)
{
    const FaultCase& c = GetParam();
    HostRun run;
    run.folder.WriteScript(c.script);
    // A fault in the initialisation comes before Ready, so there is no list or start to post and
    // the usual Run doesn't fit. Only the final state, the exit code and the record can be
    // checked.
    if (c.duringInit) {
        run.Start();
        EXPECT_TRUE(run.WaitForHost(HostState::Failed));
        EXPECT_EQ(run.host.Wait(15'000), 0u);
        EXPECT_EQ(run.folder.Record().back(), c.lastRecorded);
        return;
    }
    const RunOutcome outcome = run.Run();
    EXPECT_EQ(outcome.finalState, Code(HostState::Failed));
    EXPECT_EQ(outcome.exitCode, 0u);
    // The report before the fault went out; the call never came back with a result.
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].state, Code(HostState::Report));
    EXPECT_EQ(outcome.record.back(), c.lastRecorded) << "the library's call went on or returned";
}

// In the run cases, code 550 is reported before the fault and 552 stands behind it. Seeing 552
// would mean that the script went on after the exception.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryFaultTest,
    testing::Values(
        FaultCase{"raised in the run", "error type=1 code=550\nraise\nerror type=1 code=552\n", false, "raise"},
        FaultCase{"access violation in the run", "error type=1 code=550\nfault\nerror type=1 code=552\n", false, "fault"},
        FaultCase{"raised in the initialisation", "init raise\n", true, "raise"},
        FaultCase{"access violation in the initialisation", "init fault\n", true, "fault"}));

// --- A parent that goes away or keeps the host waiting ------------------------------------

TEST(ArcHostParent, HostEndsAsFailedWhenTheParentDiesDuringAPasswordQuery)
{
    HostFolder folder;
    folder.WriteScript("request type=2 code=835 name=locked.bin\nerror type=1 code=550\n");
    ParentMapping mapping;
    HostBlock& block = mapping.block();
    // The parent of record is HostStarter, which this test ends; the block stays mapped here.
    Process starter = StartProgram(kickoff::test::ProgramDir() + L"HostStarter.exe",
                                   L"\"" + folder.HostPath() + L"\" " + mapping.name());
    // The host is the starter's child, not this program's, so its handle has to be looked up by
    // parent id and file name.
    Process host = FindChild(starter.id(), kHostFileName, 15'000);
    ASSERT_NE(host.handle(), nullptr) << "the starter started no host";
    const auto waitFor = [&](std::int32_t state) {
        const DWORD start = GetTickCount();
        // The unsigned subtraction stays right when the tick count wraps to 0 during the wait:
        // from 0xFFFFFFF0 to 0x10 gives 32 ms.
        while (LoadState(block) != state && GetTickCount() - start < 15'000) {
            Sleep(1);
        }
        // Reads the state once more, so one that arrives just as the time runs out still counts.
        return LoadState(block) == state;
    };
    ASSERT_TRUE(waitFor(Code(HostState::Ready)));
    // 12 bytes are the 10 characters of locked.bin, its NUL and the list end. The bytes must be in
    // place before ListPosted is stored, since that state is what makes the host read them.
    std::memcpy(mapping.bytes() + kNameListOffset, ListBytes({"locked.bin"}).data(), 12);
    StoreState(block, HostState::ListPosted);
    ASSERT_TRUE(waitFor(Code(HostState::ListTaken)));
    WriteStartFields(block, {});
    StoreState(block, HostState::Start);
    ASSERT_TRUE(waitFor(Code(HostState::PasswordQuery)));

    // The query is open at this point and nobody will answer it. The host can leave its wait only
    // by noticing that its parent has ended.
    starter.Kill();
    const auto start = Clock::now();
    EXPECT_TRUE(waitFor(Code(HostState::Failed)));
    EXPECT_EQ(host.Wait(10'000), 0u);
    EXPECT_LT(MsSince(start), 5'000);
    // The query was answered with cancel and nothing more was sent.
    const std::vector<std::string> record = folder.Record();
    // Both callbacks got 2. The error line comes after the parent's death and is answered inside
    // the host, so the library can wind up its call without waiting again.
    EXPECT_EQ(EventLines(record), (std::vector<std::string>{"request 2 835 -> 2 password=null", "error 1 550 -> 2"}));
}

// The host's own CPU time is measured inside it, by the stand-in library around the handler
// call (Wine reports no CPU time for other processes).
TEST(ArcHostParent, AQueryLeftWaitingCostsLittleCpu)
{
    HostRun run;
    run.folder.WriteScript("request type=2 code=835 name=locked.bin timed=1\n");
    ParentAnswers answers;
    // Sleeping before the reply holds the host inside the library's password callback for about
    // 1.5 seconds.
    answers.onMessage = [](const HostMessage& message) {
        if (message.state == Code(HostState::PasswordQuery)) {
            Sleep(1'500);  // the user takes a while to answer
        }
    };
    const RunOutcome outcome = run.Run({}, answers);
    EXPECT_EQ(outcome.finalState, Code(HostState::Done));
    const double cpuMs = std::stod(RecordValue(outcome.record, "request 2 835", "cpu"));
    const double wallMs = std::stod(RecordValue(outcome.record, "request 2 835", "wall"));
    // Makes sure that the measured call really spanned the wait; otherwise a low CPU share would
    // prove nothing.
    EXPECT_GE(wallMs, 1'400);
    // For a wait of 1500 ms this allows less than 150 ms of CPU. A loop that polls without
    // sleeping would come close to a share of 1.
    EXPECT_LT(cpuMs / wallMs, 0.10) << cpuMs << " ms of CPU in " << wallMs << " ms of waiting";
}

// --- A block of random bytes -------------------------------------------------------------

struct RandomCase {
    const char* label;
    unsigned seed;
    bool zeroFree;          // not a single NUL: the list has no end
    bool unendedPassword;   // the password field without its NUL
};
KICKOFF_CASE_NAME(RandomCase, label)

class RandomBlockTest : public testing::TestWithParam<RandomCase> {};

// Whatever the parent leaves in the block, the host ends its run with a final state and reads
// nothing outside the block or a field.
TEST_P(RandomBlockTest, EndsWithAFinalStateAndExitCodeZero)
{
    const RandomCase& c = GetParam();
    // The generator's sequence is fixed by the C++ standard, and the plain remainder is used
    // instead of a distribution, whose results may differ between libraries. A failing seed thus
    // gives the same block again everywhere.
    std::mt19937 random(c.seed);
    std::string bytes(kBlockBytes, '\0');
    for (char& byte : bytes) {
        // 1 + random() % 255 gives 1 to 255, so a zero byte can't occur; the other form gives 0 to
        // 255.
        byte = static_cast<char>(c.zeroFree ? 1 + random() % 255 : random() % 256);
    }
    if (!c.zeroFree) {
        // A list end by offset 40000 at the latest, and ends for the start texts.
        bytes[40'000] = bytes[40'001] = '\0';
        bytes[offsetof(HostBlock, archiveName) + kTextField - 1] = '\0';
        bytes[offsetof(HostBlock, destDir) + kTextField - 1] = '\0';
        bytes[offsetof(HostBlock, password) + kPasswordField - 1] = '\0';
    }
    // Must come after the NULs set above, since it also replaces the one in the password field's
    // last byte. Only zero bytes are changed; the rest of the field stays random.
    if (c.unendedPassword) {
        for (std::size_t i = 0; i < kPasswordField; ++i) {
            char& byte = bytes[offsetof(HostBlock, password) + i];
            byte = byte == '\0' ? 'p' : byte;
        }
    }
    HostRun run;
    run.folder.WriteScript("error type=1 code=550\nstate type=2 code=1040 op=1 name=x\n");
    run.Start();
    ASSERT_TRUE(run.WaitForHost(HostState::Ready));
    // Everything but the state: the host sees the bytes only with ListPosted.
    std::memcpy(run.mapping.bytes() + kNameListOffset, bytes.data() + kNameListOffset, kBlockBytes - kNameListOffset);
    StoreState(run.block(), HostState::ListPosted);
    if (c.zeroFree) {
        // A list without an end is refused before ListTaken, so the run is over here and no start
        // follows.
        EXPECT_TRUE(run.WaitForHost(HostState::Failed));
        EXPECT_EQ(run.host.Wait(10'000), 0u);
        EXPECT_FALSE(LibraryCalled(run.folder.Record()));
        return;
    }
    ASSERT_TRUE(run.WaitForHost(HostState::ListTaken));
    // No start fields are written: the random bytes already in the block serve as archive name,
    // folder, password and switches.
    StoreState(run.block(), HostState::Start);
    const RunOutcome outcome = run.Serve();
    EXPECT_EQ(outcome.exitCode, 0u);
    if (c.unendedPassword) {
        EXPECT_EQ(outcome.finalState, Code(HostState::Failed));
        EXPECT_FALSE(LibraryCalled(outcome.record));
        return;
    }
    // Random fields don't settle which of the two it is; what counts is that the run ends in a
    // proper final state.
    EXPECT_TRUE(outcome.finalState == Code(HostState::Done) || outcome.finalState == Code(HostState::Failed))
        << outcome.finalState;
    // The names as the parent left them: up to the first empty name, each NUL a CR.
    std::string names;
    // Builds the expected names from this program's own copy of the bytes. For "ab", NUL, "c",
    // NUL, NUL it gives "ab\rc\r" and stops at the second NUL in a row. A NUL right at the list's
    // offset gives an empty text.
    for (std::size_t at = kNameListOffset; bytes[at] != '\0';) {
        const std::size_t end = bytes.find('\0', at);
        names += bytes.substr(at, end - at) + "\r";
        at = end + 1;
    }
    // Any nonzero byte counts as a test run, not just 1, so a random 0x7F must lead to the test
    // call too.
    const char* prefix = bytes[offsetof(HostBlock, testOnly)] != 0 ? "test " : "extract ";
    EXPECT_EQ(RecordValue(outcome.record, prefix, "names"), QuotedBytes(names));
    // The archive path reported comes from the archiveName field, cut at its NUL.
    ASSERT_FALSE(outcome.messages.empty());
    EXPECT_EQ(outcome.messages[0].state, Code(HostState::Report));
    // Building the string from a char pointer stops at the first NUL, which makes the cut. The NUL
    // set in the field's last byte above keeps this read inside the field.
    EXPECT_EQ(outcome.messages[0].text, std::string(bytes.c_str() + offsetof(HostBlock, archiveName)));
}

INSTANTIATE_TEST_SUITE_P(Cases, RandomBlockTest,
                         testing::Values(RandomCase{"no NUL anywhere, seed 1", 1, true, false},
                                         RandomCase{"no NUL anywhere, seed 2", 2, true, false},
                                         RandomCase{"random fields, seed 3", 3, false, false},
                                         RandomCase{"random fields, seed 4", 4, false, false},
                                         RandomCase{"random fields, seed 5", 5, false, false},
                                         RandomCase{"unended password, seed 6", 6, false, true}));

}  // namespace
}  // namespace archost::test
