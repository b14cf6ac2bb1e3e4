// The archive host's binding of the ACE library: the records it hands over, and what each
// library event becomes in the block and what the library is answered. The stand-in library
// replays each case's events through the host's handlers and records their answers; this
// program plays the parent.
#include "CaseNames.h"
#include "HostHarness.h"
#include "RecordText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace archost::test {
namespace {

using Lines = std::vector<std::string>;

// A message as the parent saw it: state, and the text the host wrote with it.
struct Seen {
    std::int32_t state;
    std::string text;
    // Lets a whole vector of messages be compared in one expectation.
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Seen; failures
// then show state and text instead of raw bytes.
void PrintTo(const Seen& seen, std::ostream* os)
{
    *os << "{" << seen.state << ", \"" << seen.text << "\"}";
}

// Keeps the order of the messages, so comparing the result also catches an extra, missing or
// swapped one. The message code is dropped; tests that care about it read outcome.messages.
std::vector<Seen> Texts(const RunOutcome& outcome)
{
    std::vector<Seen> seen;
    for (const HostMessage& message : outcome.messages) {
        seen.push_back({message.state, message.text});
    }
    return seen;
}

// State shared by all passed-on problems; the message's code tells which kind it is.
constexpr std::int32_t kReport = Code(HostState::Report);

// --- Records handed to the library -------------------------------------------------------

TEST(AceRecords, InitialisationLendsTheBufferAndTheFourHandlers)
{
    HostRun run;
    const RunOutcome outcome = run.Run();
    // Stops the test before the indexing below could run past a short record.
    ASSERT_GE(outcome.record.size(), 2u);
    EXPECT_EQ(outcome.record[0], "load");
    EXPECT_EQ(outcome.record[1],
              "init settings=262143,196607 buffer=8192 password=null empty=\"\" handlers=4 zeroed=yes");
}

struct CallCase {
    const char* label;
    bool testOnly;
    // Reaches the library inverted: keepPaths true is recorded as withoutPaths=0.
    bool keepPaths;
    std::string line;
};
KICKOFF_CASE_NAME(CallCase, label)

class AceCallTest : public testing::TestWithParam<CallCase> {};

// Archive, destination and password are pointers into the block (archiveName is at offset 4,
// destDir 2049 and password 4098 bytes further on).
TEST_P(AceCallTest, HandsOverTheBlocksFieldsAndTheNames)
{
    const CallCase& c = GetParam();
    HostRun run;
    RunOrder order;
    // The library gets one text in which every name, the last included, is ended by a carriage
    // return. The record shows that byte as %0D and the blank as %20.
    order.names = {"docs\\read me.txt", "*.bin"};
    order.testOnly = c.testOnly;
    order.keepPaths = c.keepPaths;
    order.archive = "C:\\archives\\pack.ace";
    order.destDir = "D:\\games\\unpacked";
    order.password = "start-pw";
    const RunOutcome outcome = run.Run(order);
    // Entries 0 and 1 are the load and the initialisation, so the call itself is entry 2.
    ASSERT_GE(outcome.record.size(), 3u);
    EXPECT_EQ(outcome.record[2], c.line);
    EXPECT_EQ(outcome.finalState, Code(HostState::Done));
}

// The number after each @ is the distance from archiveName, which shows that the library was given
// pointers into the block and not copies. A test call records neither a destination nor
// withoutPaths.
INSTANTIATE_TEST_SUITE_P(
    Cases, AceCallTest,
    testing::Values(
        CallCase{"test", true, true,
                 "test archive=\"C:\\archives\\pack.ace\" names=\"docs\\read%20me.txt%0D*.bin%0D\" texts=\"\",\"\" flag=0 "
                 "password@4098=\"start-pw\" zeroed=yes"},
        CallCase{"extract with paths", false, true,
                 "extract archive=\"C:\\archives\\pack.ace\" names=\"docs\\read%20me.txt%0D*.bin%0D\" texts=\"\",\"\" "
                 "flag=1 dest@2049=\"D:\\games\\unpacked\" withoutPaths=0 password@4098=\"start-pw\" zeroed=yes"},
        CallCase{"extract without paths", false, false,
                 "extract archive=\"C:\\archives\\pack.ace\" names=\"docs\\read%20me.txt%0D*.bin%0D\" texts=\"\",\"\" "
                 "flag=1 dest@2049=\"D:\\games\\unpacked\" withoutPaths=1 password@4098=\"start-pw\" zeroed=yes"}));

// --- Error events ------------------------------------------------------------------------

struct ErrorCase {
    // Also decides the text of the report: type 1 sends the path, type 2 the name, and type 0 an
    // empty text.
    std::uint32_t type;
    std::uint32_t code;
    // Expected in the code of the report message.
    std::int32_t kind;  // -1: not passed on
};

// These cases have no label, so the printed type and code are what identify a failing one.
void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << "type " << c.type << " code " << c.code;
}

class ErrorEventTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorEventTest, ListedErrorsAreReportedOthersCancelled)
{
    const ErrorCase& c = GetParam();
    HostRun run;
    // Every event carries both a path and a name, whatever its type, so the text of the report
    // shows which of the two the host picked.
    run.folder.WriteScript("error type=" + std::to_string(c.type) + " code=" + std::to_string(c.code) +
                           " path=C:\\vols\\pack.c01 name=dir\\file.txt\n");
    const RunOutcome outcome = run.Run();
    // 0 lets the library go on and 2 cancels.
    const std::string answer = c.kind < 0 ? "2" : "0";
    EXPECT_EQ(EventLines(outcome.record),
              Lines{"error " + std::to_string(c.type) + " " + std::to_string(c.code) + " -> " + answer});
    // A cancelled error is silent: the parent gets no message about it.
    if (c.kind < 0) {
        EXPECT_TRUE(outcome.messages.empty());
        return;
    }
    const std::string text = c.type == 1 ? "C:\\vols\\pack.c01" : c.type == 2 ? "dir\\file.txt" : "";
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].state, kReport);
    EXPECT_EQ(outcome.messages[0].code, c.kind);
    EXPECT_EQ(outcome.messages[0].text, text);
    EXPECT_EQ(outcome.finalState, Code(HostState::Done));
}

// Several codes share a kind, and a kind can come from two types: 561 under type 1 and 586 under
// type 2 both give 5.
INSTANTIATE_TEST_SUITE_P(Listed, ErrorEventTest,
                         testing::Values(ErrorCase{0, 512, 7}, ErrorCase{1, 550, 0}, ErrorCase{1, 552, 2},
                                         ErrorCase{1, 556, 4}, ErrorCase{1, 559, 4}, ErrorCase{1, 561, 5},
                                         ErrorCase{2, 576, 1}, ErrorCase{2, 582, 1}, ErrorCase{2, 588, 1},
                                         ErrorCase{2, 580, 3}, ErrorCase{2, 587, 3}, ErrorCase{2, 586, 5}));
// Type and code are looked up together. 576 is listed under type 2 but not under type 1, 550 the
// other way round, and 512 counts only with type 0.
INSTANTIATE_TEST_SUITE_P(Unlisted, ErrorEventTest,
                         testing::Values(ErrorCase{1, 551, -1}, ErrorCase{0, 513, -1}, ErrorCase{2, 550, -1},
                                         ErrorCase{1, 576, -1}, ErrorCase{7, 512, -1}));

// Goes through both an error and a password request, since each writes the name into the block:
// 3000 bytes arrive as 2047 in either message.
TEST(AceEvents, TextsLongerThanTheirFieldAreCut)
{
    HostRun run;
    const std::string name(3000, 'n');
    run.folder.WriteScript("error type=2 code=576 name=" + name + "\nrequest type=2 code=835 name=" + name + "\n");
    const RunOutcome outcome = run.Run();
    ASSERT_EQ(outcome.messages.size(), 2u);
    EXPECT_EQ(outcome.messages[0].text, std::string(2047, 'n'));
    EXPECT_EQ(outcome.messages[1].text, std::string(2047, 'n'));
}

// --- Requests ----------------------------------------------------------------------------

struct VolumeCase {
    const char* label;
    // Any non-zero answer accepts the path in archiveName, as 1 and 7 show; 0 means there is no
    // such volume.
    std::int32_t code;
    std::string given;  // written into archiveName with the answer; empty: left as it is
    bool fillField;     // the answer fills archiveName to its last byte, without a NUL
    std::string answer;
    // The path the library finds in its request once the handler has returned.
    std::string libraryPath;
    // A refusal sends the parent a second message, the report of the missing volume.
    bool reported;
};
KICKOFF_CASE_NAME(VolumeCase, label)

class VolumeQueryTest : public testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeQueryTest, ParentNamesTheNextVolumeOrCancels)
{
    const VolumeCase& c = GetParam();
    HostRun run;
    run.folder.WriteScript("request type=1 code=801 path=C:\\vols\\pack.c01\n");
    ParentAnswers answers;
    answers.volumeCode = c.code;
    answers.volumePath = c.given;
    if (c.fillField) {
        // A string could not leave the field without an end, so the bytes are set directly in the
        // block. given is empty in this case, and the host must stop by itself: the library sees
        // 2047 bytes.
        answers.onMessage = [&](const HostMessage&) { std::memset(run.block().archiveName, 'v', kTextField); };
    }
    const RunOutcome outcome = run.Run({}, answers);
    EXPECT_EQ(EventLines(outcome.record),
              Lines{"request 1 801 -> " + c.answer + " path=" + QuotedBytes(c.libraryPath)});
    ASSERT_FALSE(outcome.messages.empty());
    EXPECT_EQ(outcome.messages[0].state, Code(HostState::VolumeQuery));
    // The wanted volume is shown in the same field that takes the answer, so a parent that leaves
    // the field alone accepts the path as asked.
    EXPECT_EQ(outcome.messages[0].archiveName, "C:\\vols\\pack.c01");
    if (c.reported) {
        ASSERT_EQ(outcome.messages.size(), 2u);
        EXPECT_EQ(outcome.messages[1].state, kReport);
        // The same kind that error 550 of type 1 gets. The text is the volume the library asked
        // for, not what the parent wrote with its refusal.
        EXPECT_EQ(outcome.messages[1].code, 0);
        EXPECT_EQ(outcome.messages[1].text, "C:\\vols\\pack.c01");
    } else {
        EXPECT_EQ(outcome.messages.size(), 1u);
    }
}

// In the last case the parent writes a path but answers 0: the path is ignored and the library's
// own stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeQueryTest,
    testing::Values(VolumeCase{"another path", 1, "E:\\disk2\\pack.c01", false, "0", "E:\\disk2\\pack.c01", false},
                    VolumeCase{"the same path", 7, "", false, "0", "C:\\vols\\pack.c01", false},
                    VolumeCase{"a path filling the field", 1, "", true, "0", std::string(2047, 'v'), false},
                    VolumeCase{"no such volume", 0, "E:\\ignored.c01", false, "2", "C:\\vols\\pack.c01", true}));

struct OverwriteCase {
    // 1 is passed on as answer 1, and 6 cancels and sets the abort flag; the other values tried, 0
    // and 7, both become answer 0.
    std::int32_t code;
    std::string answer;
    bool aborts;
};

// Without a label the code is the only thing that tells these cases apart.
void PrintTo(const OverwriteCase& c, std::ostream* os)
{
    *os << "code " << c.code;
}

class OverwriteQueryTest : public testing::TestWithParam<OverwriteCase> {};

TEST_P(OverwriteQueryTest, AnswerDecidesThisFileAndCancelStopsTheRun)
{
    const OverwriteCase& c = GetParam();
    HostRun run;
    // The second event is there to show whether a cancel lasts beyond the file it was given for.
    run.folder.WriteScript(
        "request type=2 code=832 name=in.txt dest=D:\\out\\in.txt words=4096,305419896,4294967295\n"
        "state type=2 code=1040 op=1 name=next.txt\n");
    ParentAnswers answers;
    answers.overwriteCode = c.code;
    const RunOutcome outcome = run.Run({}, answers);
    EXPECT_EQ(EventLines(outcome.record),
              (Lines{"request 2 832 -> " + c.answer, std::string("state 2 1040 -> ") + (c.aborts ? "2" : "0")}));
    ASSERT_FALSE(outcome.messages.empty());
    EXPECT_EQ(outcome.messages[0].state, Code(HostState::OverwriteQuery));
    // The parent is asked about the destination path, not the name inside the archive.
    EXPECT_EQ(outcome.messages[0].text, "D:\\out\\in.txt");
    // The three words arrive in order and unchanged, up to the largest 32-bit value.
    EXPECT_EQ(outcome.messages[0].overwriteInfo, (std::array<std::uint32_t, 3>{4096, 305419896, 4294967295u}));
    // With the run cancelled the next file start is answered at once, without a notice.
    EXPECT_EQ(outcome.messages.size(), c.aborts ? 1u : 2u);
    // The flag in the block is what carries the cancel over to later events.
    EXPECT_EQ(run.block().abort != 0, c.aborts);
}

INSTANTIATE_TEST_SUITE_P(Codes, OverwriteQueryTest,
                         testing::Values(OverwriteCase{1, "1", false}, OverwriteCase{6, "2", true},
                                         OverwriteCase{0, "0", false}, OverwriteCase{7, "0", false}));

struct PasswordCase {
    const char* label;
    std::string given;
    // What the library must see: given, cut after 127 bytes.
    std::string used;
};
KICKOFF_CASE_NAME(PasswordCase, label)

class PasswordQueryTest : public testing::TestWithParam<PasswordCase> {};

// The library gets the host's own copy, cut to 127 bytes, through its global data.
TEST_P(PasswordQueryTest, GivenPasswordReachesTheLibraryFromTheHostsBuffer)
{
    const PasswordCase& c = GetParam();
    HostRun run;
    run.folder.WriteScript("request type=2 code=835 name=secret\\plan.txt\n");
    ParentAnswers answers;
    answers.password = c.given;
    RunOrder order;
    // Differs from every answer, so the record shows that the answer replaced it. An empty answer
    // counts too and does not fall back to this one.
    order.password = "start-pw";
    const RunOutcome outcome = run.Run(order, answers);
    EXPECT_EQ(Texts(outcome), (std::vector<Seen>{{Code(HostState::PasswordQuery), "secret\\plan.txt"}}));
    EXPECT_EQ(EventLines(outcome.record), Lines{"request 2 835 -> 0 password=" + QuotedBytes(c.used)});
}

// The digits at the end show where the cut falls: 120 letters and 12345678 make 128 bytes, and
// only the 8 is lost. 127 bytes still fit whole.
INSTANTIATE_TEST_SUITE_P(Cases, PasswordQueryTest,
                         testing::Values(PasswordCase{"short", "open sesame", "open sesame"},
                                         PasswordCase{"empty", "", ""},
                                         PasswordCase{"127 bytes", std::string(127, 'p'), std::string(127, 'p')},
                                         PasswordCase{"128 bytes without a NUL", std::string(120, 'p') + "12345678",
                                                      std::string(120, 'p') + "1234567"}));

TEST(AceEvents, UnlistedRequestsAreCancelledWithoutAMessage)
{
    HostRun run;
    // Codes 832, 801 and 835 are answered elsewhere in these tests, but under another type, so a
    // match on the code alone would wrongly send a query here.
    run.folder.WriteScript("request type=1 code=832 name=a\nrequest type=2 code=801\nrequest type=2 code=800 name=a\n"
                           "request type=0 code=835\n");
    const RunOutcome outcome = run.Run();
    // The path and password in the record show that a cancelled request leaves the library's data
    // alone: the archive is still the one the run started with, and no password was set.
    EXPECT_EQ(EventLines(outcome.record),
              (Lines{"request 1 832 -> 2", "request 2 801 -> 2 path=\"C:\\archives\\pack.ace\"", "request 2 800 -> 2",
                     "request 0 835 -> 2 password=null"}));
    EXPECT_TRUE(outcome.messages.empty());
}

// --- State events ------------------------------------------------------------------------

struct FileStartCase {
    const char* label;
    std::uint32_t operation;
    // Matters only for operation 3, the one operation that asks the parent first.
    bool parentAllows;
    std::vector<std::int32_t> states;  // the messages the parent sees, each about the file
    std::string answer;
};
KICKOFF_CASE_NAME(FileStartCase, label)

class FileStartTest : public testing::TestWithParam<FileStartCase> {};

TEST_P(FileStartTest, OperationDecidesTheMessages)
{
    const FileStartCase& c = GetParam();
    HostRun run;
    run.folder.WriteScript("state type=2 code=1040 op=" + std::to_string(c.operation) + " name=maps\\level1.dat\n");
    ParentAnswers answers;
    answers.allowExtract = [&](const std::string&) { return c.parentAllows; };
    RunOrder order;
    order.testOnly = false;
    const RunOutcome outcome = run.Run(order, answers);
    // Every message about the file carries the same name, so the states alone describe the
    // expected exchange.
    std::vector<Seen> expected;
    for (const std::int32_t state : c.states) {
        expected.push_back({state, "maps\\level1.dat"});
    }
    EXPECT_EQ(Texts(outcome), expected);
    EXPECT_EQ(EventLines(outcome.record), Lines{"state 2 1040 -> " + c.answer});
}

// Operations 1 and 2 send a single notice. Operation 3 sends a query and, only after a yes, the
// notice; a no is answered 2. Operations 0 and 4 go on without telling the parent.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileStartTest,
    testing::Values(FileStartCase{"operation 1", 1, true, {Code(HostState::FileOp1)}, "0"},
                    FileStartCase{"operation 2", 2, true, {Code(HostState::FileOp2)}, "0"},
                    FileStartCase{"extract allowed", 3, true,
                                  {Code(HostState::ExtractQuery), Code(HostState::FileExtract)}, "0"},
                    FileStartCase{"extract refused by the parent", 3, false, {Code(HostState::ExtractQuery)}, "2"},
                    FileStartCase{"operation 0", 0, true, {}, "0"},
                    FileStartCase{"operation 4", 4, true, {}, "0"}));

struct NameCase {
    std::string name;
    bool refused;
};
KICKOFF_CASE_NAME(NameCase, name)

class ExtractNameTest : public testing::TestWithParam<NameCase> {};

// Refused names never reach the parent: the library is told no at once.
TEST_P(ExtractNameTest, NamesLeavingTheDestinationAreRefused)
{
    const NameCase& c = GetParam();
    HostRun run;
    // Blanks separate the fields of a script line, so a name such as ".. \x.txt" has to be escaped
    // to arrive whole.
    run.folder.WriteScript("state type=2 code=1040 op=3 name=" + EscapeBytes(c.name) + "\n");
    RunOrder order;
    order.testOnly = false;
    const RunOutcome outcome = run.Run(order);
    EXPECT_EQ(EventLines(outcome.record), Lines{std::string("state 2 1040 -> ") + (c.refused ? "2" : "0")});
    // A kept name appears in both the query and the notice, byte for byte as the archive has it.
    const std::vector<Seen> expected =
        c.refused ? std::vector<Seen>{}
                  : std::vector<Seen>{{Code(HostState::ExtractQuery), c.name}, {Code(HostState::FileExtract), c.name}};
    EXPECT_EQ(Texts(outcome), expected);
}

// Refused are a leading separator, a letter followed by a colon, and any part before a separator
// that consists of dots and blanks with at least two dots. Depth is not counted: a\..\b.txt is
// refused although it would end inside the destination. Both separators count, also mixed.
INSTANTIATE_TEST_SUITE_P(
    Refused, ExtractNameTest,
    testing::Values(NameCase{"\\root.txt", true}, NameCase{"/root.txt", true}, NameCase{"..\\up.txt", true},
                    NameCase{"../up.txt", true}, NameCase{"a\\..\\b.txt", true}, NameCase{"a/../b.txt", true},
                    NameCase{"a\\../b.txt", true}, NameCase{"a/..\\b.txt", true},
                    NameCase{"deep\\er\\..\\..\\..\\out.txt", true}, NameCase{"a\\..\\", true},
                    NameCase{"\\\\server\\share\\x.txt", true}, NameCase{"//server/share/x.txt", true},
                    NameCase{"C:\\x.txt", true}, NameCase{"c:/x.txt", true}, NameCase{"C:x.txt", true},
                    NameCase{"z:..\\x.txt", true},
                    // The system trims trailing dots and blanks from each part of a path.
                    NameCase{".. \\x.txt", true}, NameCase{"..  \\x.txt", true}, NameCase{"... \\x.txt", true},
                    NameCase{"...\\x.txt", true}, NameCase{"a\\.. \\b.txt", true}, NameCase{"a/.../b.txt", true},
                    NameCase{".. /x.txt", true}, NameCase{"a\\. .\\b.txt", true}, NameCase{"a/.. .\\b.txt", true}));
INSTANTIATE_TEST_SUITE_P(
    Kept, ExtractNameTest,
    testing::Values(NameCase{"dir\\..", false}, NameCase{"dir/..", false}, NameCase{"..name.txt", false},
                    NameCase{"a..b.txt", false}, NameCase{"a\\..b\\c.txt", false}, NameCase{"a\\b..\\c.txt", false},
                    NameCase{"a.\\b.txt", false}, NameCase{".\\a.txt", false}, NameCase{"a\\. \\b.txt", false},
                    NameCase{"a\\.a.\\b.txt", false}, NameCase{"a\\.. x\\b.txt", false}, NameCase{"dir\\.. ", false},
                    NameCase{"dir\\...", false}, NameCase{"1:x.txt", false}, NameCase{"data\\file:x", false},
                    NameCase{"Spiel\xE4nde\\Caf\xE9.txt", false}));

struct PathLimitCase {
    const char* label;
    // Only the sum of the two lengths decides, with nothing added for a separator between them.
    std::size_t nameBytes;
    std::size_t destBytes;
    bool testOnly;
    std::uint32_t operation;
    bool fails;
};
KICKOFF_CASE_NAME(PathLimitCase, label)

class PathLimitTest : public testing::TestWithParam<PathLimitCase> {};

// The library would build a path the system cannot take: the whole run fails, the library is
// told to cancel, and nothing more reaches the parent.
TEST_P(PathLimitTest, NameAndDestinationReaching260FailTheRun)
{
    const PathLimitCase& c = GetParam();
    HostRun run;
    // The two later events would normally be answered 0, and the error would be reported, so they
    // show whether the failure lasts.
    run.folder.WriteScript("state type=2 code=1040 op=" + std::to_string(c.operation) + " name=" +
                           std::string(c.nameBytes, 'n') + "\nerror type=1 code=550\nstate type=1 code=1024\n");
    RunOrder order;
    order.testOnly = c.testOnly;
    order.destDir = std::string(c.destBytes, 'd');
    const RunOutcome outcome = run.Run(order);
    // A failed run still ends the process normally; the parent learns of the failure from the
    // final state.
    EXPECT_EQ(outcome.exitCode, 0u);
    if (c.fails) {
        EXPECT_EQ(outcome.finalState, Code(HostState::Failed));
        EXPECT_TRUE(outcome.messages.empty());
        // Stricter than an abort, which still lets errors through: here the error is cancelled as
        // well and not reported.
        EXPECT_EQ(EventLines(outcome.record), (Lines{"state 2 1040 -> 2", "error 1 550 -> 2", "state 1 1024 -> 2"}));
    } else {
        EXPECT_EQ(outcome.finalState, Code(HostState::Done));
        EXPECT_EQ(EventLines(outcome.record), (Lines{"state 2 1040 -> 0", "error 1 550 -> 0", "state 1 1024 -> 0"}));
    }
}

// 200+60 is 260 and fails, 200+59 is 259 and passes. The check holds in test runs too, where
// nothing is written, and comes before the operation is looked at: operation 4, otherwise passed
// over in silence, fails as well. Either length can reach the limit alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathLimitTest,
    testing::Values(PathLimitCase{"200+60 extract", 200, 60, false, 3, true},
                    PathLimitCase{"200+59 extract", 200, 59, false, 3, false},
                    PathLimitCase{"200+60 test", 200, 60, true, 1, true},
                    PathLimitCase{"200+59 test", 200, 59, true, 1, false},
                    PathLimitCase{"260+0 operation 2", 260, 0, true, 2, true},
                    PathLimitCase{"259+0 operation 2", 259, 0, true, 2, false},
                    PathLimitCase{"2000+0 operation 1", 2000, 0, true, 1, true},
                    PathLimitCase{"0+260 operation 1", 0, 260, true, 1, true},
                    PathLimitCase{"200+60 operation 4", 200, 60, false, 4, true}));

TEST(AceEvents, ProgressCrcAndOtherStateEvents)
{
    HostRun run;
    // The first counter is 2^32+1 and the third 2^64-1, so a counter cut to 32 bits would show.
    // 9999 is an unlisted code: unlike unlisted errors and requests, an unlisted state event is
    // answered 0.
    run.folder.WriteScript(
        "state type=7 code=1056 progress=4294967297,2,18446744073709551615,4\n"
        "state type=8 code=1072 flag=0 name=bad.bin\n"
        "state type=8 code=1072 flag=1 name=good.bin\n"
        "state type=1 code=1024\n"
        "state type=2 code=9999 name=x\n");
    const RunOutcome outcome = run.Run();
    EXPECT_EQ(EventLines(outcome.record), (Lines{"state 7 1056 -> 0", "state 8 1072 -> 0", "state 8 1072 -> 0",
                                                 "state 1 1024 -> 0", "state 2 9999 -> 0"}));
    // Only the record with flag=0 is reported, as kind 6. Progress sends no message; the parent
    // reads it from the block.
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].state, kReport);
    EXPECT_EQ(outcome.messages[0].code, 6);
    EXPECT_EQ(outcome.messages[0].text, "bad.bin");
    // The record's counters at offsets 32, 48, 8 and 24, in that order.
    const HostBlock& block = run.block();
    EXPECT_EQ(block.progress[0], 4294967297ull);
    EXPECT_EQ(block.progress[1], 2ull);
    EXPECT_EQ(block.progress[2], 18446744073709551615ull);
    EXPECT_EQ(block.progress[3], 4ull);
}

TEST(AceEvents, UnacknowledgedNoticeDoesNotHoldTheRun)
{
    HostRun run;
    run.folder.WriteScript("state type=2 code=1040 op=1 name=a.txt\nerror type=1 code=550 path=p\n");
    ParentAnswers answers;
    // The parent sees both notices but acknowledges neither.
    answers.answerNotices = false;
    const auto start = std::chrono::steady_clock::now();
    const RunOutcome outcome = run.Run({}, answers);
    // Covers both unanswered notices together and stays below the ten seconds that a single
    // unanswered extract query takes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(Texts(outcome), (std::vector<Seen>{{Code(HostState::FileOp1), "a.txt"}, {kReport, "p"}}));
    EXPECT_EQ(EventLines(outcome.record), (Lines{"state 2 1040 -> 0", "error 1 550 -> 0"}));
    EXPECT_EQ(outcome.finalState, Code(HostState::Done));
}

// --- Abort -------------------------------------------------------------------------------

constexpr const char* kEveryStateEvent =
    "state type=1 code=1024\n"
    "state type=2 code=1040 op=1 name=a.txt\n"
    "state type=7 code=1056 progress=1,2,3,4\n"
    "state type=8 code=1072 flag=0 name=b.txt\n"
    "error type=1 code=550 path=p\n";

// The flag is up before the first event, so each state event is answered 2 without touching the
// block or the parent.
TEST(AceAbort, SetAtStartCancelsEveryStateEvent)
{
    HostRun run;
    run.folder.WriteScript(kEveryStateEvent);
    RunOrder order;
    order.abortAtStart = true;
    const RunOutcome outcome = run.Run(order);
    EXPECT_EQ(EventLines(outcome.record), (Lines{"state 1 1024 -> 2", "state 2 1040 -> 2", "state 7 1056 -> 2",
                                                 "state 8 1072 -> 2", "error 1 550 -> 0"}));
    // Errors are still reported; no state event sent anything.
    EXPECT_EQ(Texts(outcome), (std::vector<Seen>{{kReport, "p"}}));
    // The script's progress event would have stored 1 here.
    EXPECT_EQ(run.block().progress[0], 0u);
}

TEST(AceAbort, SetByTheParentDuringTheRunCancelsTheStateEventsAfterIt)
{
    HostRun run;
    // The leading error gives the parent a message to react to before the first state event.
    run.folder.WriteScript(std::string("error type=1 code=550 path=p\n") + kEveryStateEvent);
    ParentAnswers answers;
    answers.onMessage = [&](const HostMessage& message) {
        // The flag is set while the host's report is being handled. That error is still answered
        // 0, and the state events behind it are the first to be cancelled.
        if (message.state == kReport) {
            SetAbort(run.block());
        }
    };
    const RunOutcome outcome = run.Run({}, answers);
    EXPECT_EQ(EventLines(outcome.record), (Lines{"error 1 550 -> 0", "state 1 1024 -> 2", "state 2 1040 -> 2",
                                                 "state 7 1056 -> 2", "state 8 1072 -> 2", "error 1 550 -> 0"}));
}

TEST(AceAbort, UnansweredExtractQuerySetsAbortAfterTenSeconds)
{
    HostRun run;
    // The second event needs no answer from the parent, so its cancellation can only come from the
    // abort flag left by the first.
    run.folder.WriteScript("state type=2 code=1040 op=3 name=a.txt\nstate type=2 code=1040 op=1 name=b.txt\n");
    ParentAnswers answers;
    answers.answerExtractQueries = false;
    RunOrder order;
    order.testOnly = false;
    const auto start = std::chrono::steady_clock::now();
    const RunOutcome outcome = run.Run(order, answers);
    const auto waited = std::chrono::steady_clock::now() - start;
    // Slightly under ten seconds, to leave room for timer granularity.
    EXPECT_GE(waited, std::chrono::milliseconds(9'900));
    EXPECT_EQ(Texts(outcome), (std::vector<Seen>{{Code(HostState::ExtractQuery), "a.txt"}}));
    EXPECT_EQ(EventLines(outcome.record), (Lines{"state 2 1040 -> 2", "state 2 1040 -> 2"}));
    EXPECT_NE(run.block().abort, 0);
    // An aborted run still ends as Done; the path limit above is what ends in Failed.
    EXPECT_EQ(outcome.finalState, Code(HostState::Done));
}

}  // namespace
}  // namespace archost::test
