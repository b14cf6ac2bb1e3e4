// The run, shell, link and registry tasks in a real run: the system's own programs are the
// ones started, the launch arguments reach the run tasks they are meant for (and start nothing
// else through a batch file), links follow their flow, and associated games' registry files
// are imported in list order.
#include "CaseNames.h"
#include "GameDisks.h"
#include "RegistryKeys.h"
#include "SeatTest.h"
#include "StartedPrograms.h"

#include <algorithm>
#include <map>

using namespace kickoff::test;

namespace {

// Joins three bytes into a 24-bit value and cuts it into four 6-bit digits. A short last group is
// filled up with zero bits and padded: "M" gives 0x4D0000, digits 19 and 16, so "TQ==". Empty
// input gives empty text.
std::string EncodeBase64(const std::string& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned value = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            // Without the cast a byte from 0x80 up could be a negative char, and its sign bits
            // would overwrite the bytes already shifted in.
            value = value << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            // n bytes need n + 1 digits, so the positions after j = n become '='.
            text += j <= n ? kDigits[(value >> (18 - 6 * j)) & 0x3F] : '=';
        }
    }
    return text;
}

// Widens char by char without a code page, so it holds for ASCII only; Base64 text meets that.
std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// Adds a recorder program outside the game folder. Tasks, scripts and batch files start it, and
// the tests then read from its record file how often it was started and with which command line.
class SystemTaskTest : public SeatTest {
protected:
    // Waits for what the run started and left running.
    void WaitForStarted(const RunResult& run)
    {
        // A task that does not wait for its program can leave it running after the launcher has
        // ended. Files, links and registry values made by these programs can be checked only once
        // they are gone.
        for (const wchar_t* name : {L"cmd.exe", L"regedit.exe", L"wscript.exe", L"tool.exe"}) {
            EXPECT_TRUE(WaitForChildProcesses(run.processId, name)) << Narrow(name);
        }
    }

    // Gives the full path that the log shows; the configurations name the same files relative to
    // the game folder.
    std::wstring Patch(const std::wstring& name) const { return game.dir() + L"gamepatch\\" + name; }

    // Must stay declared before tool: members are initialised in order of declaration, and tool is
    // placed in this folder.
    TempDir tools{L"tools"};
    std::wstring tool = PlaceRecorder(tools.path(), L"tool.exe");
};

// Runs one task of each kind with decoys named like the system programs in both the game folder
// and the current folder. Each decoy is a recorder, so a wrong lookup would leave a record file
// behind.
TEST_F(SystemTaskTest, SystemProgramsNeverComeFromTheGameOrTheCurrentFolder)
{
    // Programs of the system's names where a bare name would be looked for first.
    TempDir current{L"current"};
    std::vector<std::wstring> decoys;
    for (const std::wstring& folder : {game.dir(), current.path()}) {
        for (const wchar_t* name : {L"cmd.exe", L"wscript.exe", L"Regedit.exe"}) {
            decoys.push_back(PlaceRecorder(folder, name));
        }
    }
    ScopedTestKey key(L"system");
    // VBScript writes a quote inside a string as two, so the script runs the quoted tool path
    // followed by the word script. The last argument, True, keeps wscript.exe alive until the tool
    // has ended, which lets WaitForStarted cover both.
    WriteBytes(Patch(L"setup.vbs"), "CreateObject(\"WScript.Shell\").Run \"\"\"" + Narrow(tool) +
                                        "\"\" script\", 0, True\r\n");
    WriteBytes(Patch(L"setup.bat"), "@\"" + Narrow(tool) + "\" batch\r\n");
    // Registry files with the 5.00 header are Unicode text, hence UTF-16 here while the script and
    // batch are plain bytes.
    WriteUtf16(Patch(L"patch.reg"), L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" + key.path() +
                                        L"]\r\n\"Imported\"=\"yes\"\r\n");
    WriteBytes(Patch(L"game.txt"), "game data");
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[shell_1]\r\nrun=" + tool +
                     L" shell\r\n[run_2]\r\nexe=gamepatch\\setup.vbs\r\n[run_3]\r\nexe=gamepatch\\setup.bat\r\n"
                     L"[reg_4]\r\nsrc=gamepatch\\patch.reg\r\n"
                     L"[link_5]\r\nsrc=gamepatch\\game.txt\r\ndst=gamepatch\\game-link.txt\r\ntype=3\r\n");
    RunOptions options;
    // Puts the second set of decoys into the launcher's current folder, where a search by bare
    // name would find them.
    options.workingDir = current.path();
    const RunResult run = Run(options);
    WaitForStarted(run);

    for (const std::wstring& decoy : decoys) {
        EXPECT_FALSE(FileExists(RecordFileOf(decoy))) << Narrow(decoy) << " was started";
    }
    std::vector<std::wstring> commands;
    // The shell, script and batch tasks each start the tool once. They may still be running, so
    // this waits for three records instead of reading what is there.
    for (const RecordedStart& start : WaitForRecords(RecordFileOf(tool), 3)) {
        commands.push_back(start.commandLine);
    }
    // The three programs may start in any order. After sorting, the quoted paths come first,
    // because a quote sorts before a drive letter, and "batch" comes before "script".
    std::sort(commands.begin(), commands.end());
    EXPECT_EQ(commands, (std::vector<std::wstring>{Quoted(tool) + L" batch", Quoted(tool) + L" script",
                                                   tool + L" shell"}));
    EXPECT_EQ(ReadStringValue(HKEY_LOCAL_MACHINE, key.path(), L"Imported", KEY_WOW64_64KEY), L"yes");
    EXPECT_EQ(ReadBytes(Patch(L"game-link.txt")), "game data");
    EXPECT_EQ(game.ReadLog().lines,
              (std::vector<std::wstring>{L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=5",
                                         L"[Info] shell_1 RunShell Success, Error=0",
                                         L"[Info] run_2 RunWscript Success, Error=0: " + Patch(L"setup.vbs"),
                                         L"[Info] run_3 RunBatch Success, Error=0: " + Patch(L"setup.bat"),
                                         L"[Info] reg_4 ImportReg Success, Error=0: " + Patch(L"patch.reg"),
                                         L"[Info] link_5 Create Success, Error=0", L"[Info] Kickoff End"}));
}

// Two lists pick the receivers: addbrightadpos=2,3 for the --bapos pair and transmit=2,4 for the
// decoded text. So run_2 gets both, run_3 and run_4 one each, and run_5 keeps only its own param.
// Waiting for each process makes the order of the records certain.
TEST_F(SystemTaskTest, LaunchArgumentsReachTheRunTasksListedForThem)
{
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\naddbrightadpos=2,3\r\ntransmit=2,4\r\n"
                     L"[run_2]\r\nexe=" + tool + L"\r\nparam=-x\r\nwait_process_exit=1\r\n"
                     L"[run_3]\r\nexe=" + tool + L"\r\nparam=-y\r\nwait_process_exit=1\r\n"
                     L"[run_4]\r\nexe=" + tool + L"\r\nwait_process_exit=1\r\n"
                     L"[run_5]\r\nexe=" + tool + L"\r\nparam=-z\r\nwait_process_exit=1\r\n");
    const RunResult run = Run({{L"--bapos", L"7", L"--transmit", Wide(EncodeBase64("user=12 & room"))}});

    // The order is own param, then --bapos, then the transmitted text, which is added without
    // quotes and with its & unchanged. run_4 has no param, and no additional blank appears in its
    // place.
    const std::vector<std::wstring> expected = {
        Quoted(tool) + L" -x --bapos 7 user=12 & room", Quoted(tool) + L" -y --bapos 7",
        Quoted(tool) + L" user=12 & room", Quoted(tool) + L" -z"};
    std::vector<std::wstring> commands;
    for (const RecordedStart& start : ReadRecords(RecordFileOf(tool))) {
        commands.push_back(start.commandLine);
    }
    EXPECT_EQ(commands, expected);
    std::vector<std::wstring> lines = {L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=4"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The first task is run_2, so index 0 maps to id 2.
        lines.push_back(L"[Info] run_" + std::to_wstring(i + 2) + L" RunExe Success, Error=0: " + expected[i]);
    }
    lines.push_back(L"[Info] Kickoff End");
    EXPECT_EQ(game.ReadLog().lines, lines);
}

// The transmitted text is written as a command line with & and |, which cmd.exe would act on if
// they reached it unprotected. The batch must get them as parameters instead.
TEST_F(SystemTaskTest, TransmitTextReachesABatchFileAsTextAndRunsNothingElse)
{
    // Would the text run as commands, the echo would write the marker and the pipe start the
    // decoy.
    const std::wstring decoy = PlaceRecorder(tools.path(), L"decoy.exe");
    const std::wstring marker = tools / L"marker.txt";
    // The batch hands on its parameters each in quotes: as plain text.
    std::string batch = "@\"" + Narrow(tool) + "\"";
    // Parameters 1 to 7 are -x, go, &, echo, injected>marker, | and the decoy path. The eighth is
    // there to show up as empty quotes, proving that nothing follows. %~ strips quotes a parameter
    // already has, so each ends up with exactly one pair.
    for (int i = 1; i <= 8; ++i) {
        batch += " \"%~" + std::to_string(i) + "\"";
    }
    WriteBytes(Patch(L"start.bat"), batch + "\r\n");
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\ntransmit=1\r\n"
                     L"[run_1]\r\nexe=gamepatch\\start.bat\r\nparam=-x\r\nwait_process_exit=1\r\n");
    const std::string transmit = "go & echo injected>" + Narrow(marker) + " | " + Narrow(decoy);
    const RunResult run = Run({{L"--transmit", Wide(EncodeBase64(transmit))}});
    WaitForStarted(run);

    const std::vector<RecordedStart> starts = ReadRecords(RecordFileOf(tool));
    // One start means the batch ran once; the check must stop the test because starts[0] is read
    // next.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].commandLine, Quoted(tool) + L" \"-x\" \"go\" \"&\" \"echo\" \"injected>" + marker +
                                         L"\" \"|\" \"" + decoy + L"\" \"\"");
    EXPECT_FALSE(FileExists(marker));
    EXPECT_FALSE(FileExists(RecordFileOf(decoy)));
    EXPECT_EQ(game.ReadLog().lines,
              (std::vector<std::wstring>{L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=1",
                                         L"[Info] run_1 RunBatch Success, Error=0: " + Patch(L"start.bat"),
                                         L"[Info] Kickoff End"}));
}

// wait=0 puts the link task on its own thread, and wait=1 keeps it in the order of the tasks;
// holdsTheRun says whether the next message is delayed by the poll.
struct PollCase {
    const char* name;
    int wait;
    bool holdsTheRun;
};
KICKOFF_CASE_NAME(PollCase, name)

class LinkPollTest : public SystemTaskTest, public testing::WithParamInterface<PollCase> {};

// Two message boxes around the link task act as the clock: in order, the second comes at least
// 1000 ms after the first; on its own thread it comes sooner.
TEST_P(LinkPollTest, OnItsOwnThreadTheOneSecondPollDoesNotHoldTheRun)
{
    // mklink refuses a hard link to a folder: the link never appears and the poll takes its
    // full second.
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[msg_1]\r\ntxt=before\r\ncontinue=1\r\n"
                     L"[link_2]\r\nsrc=gamepatch\r\ndst=hard\r\ntype=3\r\nwait=" + std::to_wstring(GetParam().wait) +
                     L"\r\n[msg_3]\r\ntxt=after\r\ncontinue=1\r\n");
    const RunResult run = Run();
    WaitForStarted(run);

    ASSERT_EQ(Texts(run), (std::vector<std::wstring>{L"before", L"after"}));
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(run.boxes[1].seenAt - run.boxes[0].seenAt);
    if (GetParam().holdsTheRun) {
        EXPECT_GE(gap.count(), 1000);
    } else {
        EXPECT_LT(gap.count(), 1000);
    }
    // Had the link appeared, the poll could have ended early and the times above would prove
    // nothing.
    EXPECT_FALSE(FileExists(game.dir() + L"hard"));
    const std::vector<std::wstring> lines = game.ReadLog().lines;
    ASSERT_FALSE(lines.empty());
    // The line is searched for, since with its own thread its place among the other lines is not
    // fixed. It says Success although no link exists: it reports the start of mklink, not its
    // result.
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"[Info] link_2 Create Success, Error=0"), lines.end());
    EXPECT_EQ(lines.back(), L"[Info] Kickoff End");  // the thread was joined before the end
}

INSTANTIATE_TEST_SUITE_P(Waits, LinkPollTest,
                         testing::Values(PollCase{"OwnThread", 0, false}, PollCase{"InOrder", 1, true}));

// Each link goes into a folder of its own that does not exist yet, so every task has to create the
// chain first. Type 2 is used for a file and for a folder.
TEST_F(SystemTaskTest, EveryLinkTypeCreatesItsFolderChainAndStartsMklink)
{
    // Relative paths are below the launcher's folder. This Wine makes junctions and symbolic
    // links from Windows code only in name (nothing appears); the hard link is real.
    WriteBytes(Patch(L"game.txt"), "game data");
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n"
                     L"[link_1]\r\nsrc=gamepatch\r\ndst=links\\junction\\data\r\ntype=1\r\n"
                     L"[link_2]\r\nsrc=gamepatch\\game.txt\r\ndst=links\\file\\game.txt\r\ntype=2\r\n"
                     L"[link_3]\r\nsrc=gamepatch\r\ndst=links\\folder\\data\r\ntype=2\r\n"
                     L"[link_4]\r\nsrc=gamepatch\\game.txt\r\ndst=links\\hard\\game.txt\r\ntype=3\r\n");
    const RunResult run = Run();
    WaitForStarted(run);

    EXPECT_EQ(ReadBytes(game.dir() + L"links\\hard\\game.txt"), "game data");
    std::vector<std::wstring> lines = {L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=4"};
    int id = 1;
    // The folders must stand in the order of the ids, as id++ pairs junction with link_1 and so on
    // up to hard with link_4. The folder logged is the parent of dst, with a trailing backslash.
    for (const wchar_t* folder : {L"junction", L"file", L"folder", L"hard"}) {
        const std::wstring name = L"link_" + std::to_wstring(id++);
        lines.push_back(L"[Info] " + name + L" CreateDirectorys Success: " + game.dir() + L"links\\" + folder +
                        L"\\, Error=0");
        lines.push_back(L"[Info] " + name + L" Create Success, Error=0");
    }
    lines.push_back(L"[Info] Kickoff End");
    EXPECT_EQ(game.ReadLog().lines, lines);
}

// The list mixes good and bad entries: the blanks around 34 are dropped, the empty entry is
// skipped silently, x has no game path, 56 has no registry file and the last number is out of
// range. A bad entry does not stop the ones after it.
TEST_F(SystemTaskTest, AssociatedGamesRegistryFilesAreImportedInListOrder)
{
    ScopedTestKey key(L"assreg");
    GameCopies copies;
    std::map<int, std::wstring> folders;
    for (auto [gid, drive] : {std::pair{12, L'D'}, std::pair{34, L'E'}, std::pair{56, L'F'}}) {
        folders[gid] = RegisterGame(client, copies, gid, drive);
    }
    // Game 56 is registered but gets no reg.cfg, which leads to the File Not Exist line.
    for (const int gid : {12, 34}) {
        CreateDirectoryW((folders[gid] + L"GamePatch").c_str(), nullptr);
        // Both placeholders stand for the game's folder, |gamepath| with its trailing backslash
        // and [currentpath] without. Backslashes are doubled in a registry file, so the path put
        // in must be doubled too for the values to read back as plain paths.
        WriteUtf16(folders[gid] + L"GamePatch\\reg.cfg",
                   L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" + key.path() + L"\\G" +
                       std::to_wstring(gid) + L"]\r\n\"Folder\"=\"|gamepath|\"\r\n\"Data\"=\"[currentpath]\\\\data\"\r\n");
    }
    // 4294967308 would wrap to 12.
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n[assreg_1]\r\nass_gids=12| 34 ||x|56|4294967308\r\n");
    const RunResult run = Run();
    WaitForStarted(run);

    for (const int gid : {12, 34}) {
        const std::wstring subkey = key.path() + L"\\G" + std::to_wstring(gid);
        EXPECT_EQ(ReadStringValue(HKEY_LOCAL_MACHINE, subkey, L"Folder", KEY_WOW64_64KEY), folders[gid]);
        EXPECT_EQ(ReadStringValue(HKEY_LOCAL_MACHINE, subkey, L"Data", KEY_WOW64_64KEY), folders[gid] + L"data");
    }
    const std::vector<std::wstring> lines = game.ReadLog().lines;
    // Eight lines are begin, LoadTask, two imports, three errors and end. A mismatch must stop the
    // test before the fixed indexes below.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::wstring>(lines.begin() + 2, lines.begin() + 4),
              (std::vector<std::wstring>{
                  L"[Info] assreg_1 ImportReg Success, Error=0: " + game.dir() + L"GamePatch\\12.reg",
                  L"[Info] assreg_1 ImportReg Success, Error=0: " + game.dir() + L"GamePatch\\34.reg"}));
    // Only the text up to the error code is compared, which leaves the code itself open.
    const std::wstring lookup = L"[Error] assreg_1 GetGamePath Fail gid=x, Error=";
    EXPECT_EQ(lines[4].substr(0, lookup.size()), lookup);
    EXPECT_EQ(lines[5], L"[Error] assreg_1 File Not Exist: " + folders[56] + L"GamePatch\\reg.cfg");
    EXPECT_EQ(lines[6], L"[Error] assreg_1 Game Id Out Of Range: 4294967308");
    EXPECT_FALSE(FileExists(game.dir() + L"GamePatch\\56.reg"));
}

}  // namespace
