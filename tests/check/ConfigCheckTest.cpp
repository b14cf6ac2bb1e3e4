// The configuration checker on broken configurations: each case must produce its exact
// finding (section, key, severity, message), as a café operator reads it.
#include "../tasks/dialog/GdiplusSession.h"
#include "CafeClient.h"
#include "CaseNames.h"
#include "SeatReportSettings.h"
#include "SkinFiles.h"
#include "TestFiles.h"
#include "check/CheckOutput.h"
#include "check/ConfigCheck.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// Gives, for example, "[run_1] parma warning: No run task reads this key...", with the key left
// blank when the finding belongs to the whole section.
std::string Describe(const Finding& finding)
{
    return std::string("[") + Narrow(finding.section) + "] " + Narrow(finding.key) + " " +
           SeverityName(finding.severity) + ": " + Narrow(finding.message);
}

// Puts the whole list into a failure message, so that a finding whose wording is slightly off can
// be seen beside the wanted one.
std::string Describe(const Findings& findings)
{
    std::string text;
    for (const Finding& finding : findings) {
        text += "  " + Describe(finding) + "\n";
    }
    return text;
}

// Each search goes on behind the text just put in, so a replacement that contains the searched
// text is not replaced again. from must not be empty: an empty string is found at each position
// and the loop would not end.
std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    for (std::size_t pos = text.find(from); pos != std::wstring::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// A game folder with its gamepatch folder; the check runs as the launcher in it would.
class ConfigCheckTest : public testing::Test {
protected:
    ConfigCheckTest()
    {
        StartGdiplusOnce();  // the skin's images are decoded as the launcher decodes them
        // Check writes gconfig.ini into this folder without making it, so it has to exist even in
        // tests that place no file.
        CreateDirectoryW((game / L"gamepatch").c_str(), nullptr);
    }

    // Makes the parent folders from the outside in: for gamepatch\defaults\a.cfg first gamepatch,
    // then gamepatch\defaults. CreateDirectoryW fails on a folder that is already there, which is
    // expected here and ignored; a folder that really could not be made shows when the file is
    // written.
    void Place(const std::wstring& relative, const std::string& bytes) const
    {
        for (std::size_t slash = relative.find(L'\\'); slash != std::wstring::npos;
             slash = relative.find(L'\\', slash + 1)) {
            CreateDirectoryW((game / relative.substr(0, slash)).c_str(), nullptr);
        }
        WriteBytes(game / relative, bytes);
    }

    // Call this after each Place the test needs, since the check looks at the folder as it stands
    // at that moment. The configuration is written as UTF-16, so cases can hold characters outside
    // the system code page.
    CheckResult Check(const std::wstring& config) const
    {
        WriteUtf16(game / L"gamepatch\\gconfig.ini", config);
        return CheckGameConfig(GameFolder(game.path()), game / L"gamepatch\\gconfig.ini");
    }

    // The finding with the text's {game} standing for the game folder.
    static bool Has(const CheckResult& result, const Finding& wanted)
    {
        // Compares section, key, severity and the full message. The logged mark is left out,
        // because Expected does not set it; CheckAgreesWithLaunchTest is where that mark is
        // tested.
        return std::any_of(result.findings.begin(), result.findings.end(), [&wanted](const Finding& finding) {
            return finding.section == wanted.section && finding.key == wanted.key &&
                   finding.severity == wanted.severity && finding.message == wanted.message;
        });
    }

    // Builds the finding to hand to Has. The folder's path is different on each run, so messages
    // are written with {game} and filled in here. The path brings its own trailing backslash:
    // {game}none.ini, not {game}\none.ini.
    Finding Expected(const std::wstring& section, const std::wstring& key, Severity severity,
                     const std::wstring& message) const
    {
        return Finding{section, key, severity, ReplaceAll(message, L"{game}", game.path())};
    }

    // Made anew for each test, so files placed by one case are not there for the next.
    TempDir game;
};

struct BrokenConfig {
    const char* name;
    std::wstring config;
    // Placed before the check. An empty list is often the point of a case, as the missing file is
    // what must be found.
    std::vector<std::pair<std::wstring, std::string>> files;  // relative path, bytes
    // Where the finding must be reported, which need not be the section with the mistake: an id
    // without a section is reported under main, at idlist.
    std::wstring section;
    std::wstring key;
    // Also decides the lowest exit code the test accepts, and for a note that the rest of the
    // section holds nothing graver.
    Severity severity;
    // The whole text, not a part of it. Numbers in it can be worked out from the configuration:
    // 4294967297 is 2^32 + 1 and wraps to 1, 3000000000 - 2^32 is -1294967296, and 86400000 ms is
    // 24 x 60 x 60 x 1000.
    std::wstring message;
    // A finding the launcher's steps do not give here (a line it would not write, or a step
    // it never comes to): no finding of the section may have this message.
    std::wstring absent = {};
};
KICKOFF_CASE_NAME(BrokenConfig, name)

class BrokenConfigTest : public ConfigCheckTest, public testing::WithParamInterface<BrokenConfig> {};

// Two bytes are enough, since the cases that place it are about other keys and only need exe to
// name a file that exists. It must stay above kBrokenConfigs, which copies it while the globals
// are initialised in order.
const std::pair<std::wstring, std::string> kTool{L"gamepatch\\tool.exe", "MZ"};

// Several cases sit right at a limit. The shell line has 1037 characters against 1036, and the
// JSON number is 2^64, one more than an unsigned 64-bit integer holds. The 2580 characters of
// param stay under 2599 by themselves and go over it only together with the program's path. In the
// XML that is not well-formed, column 35 is the stray slash, after 8 + 18 + 8 characters.
const BrokenConfig kBrokenConfigs[] = {
    // Sections and id lists.
    {"unknown_type", L"[runx_5]\r\nexe=a.exe\r\n", {}, L"runx_5", L"", Severity::Error,
     L"Unknown Task Type: runx_5"},
    {"id_without_section", L"[main]\r\nidlist=1,9\r\n[msg_1]\r\ncontinue=1\r\n", {}, L"main", L"idlist",
     Severity::Warning, L"Unknown Task Id: 9"},
    {"idlist_piece_dropped", L"[main]\r\nidlist=1, x\r\n[msg_1]\r\ncontinue=1\r\n", {}, L"main", L"idlist",
     Severity::Warning, L"\"x\" is no id: left out"},
    {"idlist_range", L"[main]\r\nidlist=1-4\r\n[msg_1]\r\ncontinue=1\r\n", {}, L"main", L"idlist",
     Severity::Warning, L"\"1-4\" is read as the id 1"},
    {"transmit_piece_dropped", L"[main]\r\ntransmit=2;3\r\n", {}, L"main", L"transmit", Severity::Warning,
     L"\"2;3\" is no id: left out"},
    {"section_not_listed", L"[main]\r\nidlist=1\r\n[msg_1]\r\ncontinue=1\r\n[msg_2]\r\ncontinue=1\r\n", {}, L"msg_2",
     L"", Severity::Warning, L"Not in [main] idlist: this section never runs"},
    {"main_key_typo", L"[main]\r\nwritelog=1\r\n", {}, L"main", L"writelog", Severity::Warning,
     L"No [main] reader reads this key: did you mean write_log?"},
    // Keys.
    {"key_typo", L"[run_1]\r\nexe=gamepatch\\tool.exe\r\nparma=-x\r\n", {kTool}, L"run_1", L"parma",
     Severity::Warning, L"No run task reads this key: did you mean param?"},
    {"wait_on_a_run_task", L"[run_1]\r\nexe=gamepatch\\tool.exe\r\nwait=0\r\n", {kTool}, L"run_1", L"wait",
     Severity::Warning, L"No run task reads this key (it reads exe, param, show, wait_process_exit)"},
    {"key_given_twice", L"[msg_1]\r\ntitle=a\r\ntitle=b\r\ncontinue=1\r\n", {}, L"msg_1", L"title",
     Severity::Warning, L"Given 2 times: the first value is used"},
    // Integers.
    {"time_wraps", L"[wait_1]\r\ntime=4294967297\r\n", {}, L"wait_1", L"time", Severity::Error,
     L"4294967297 does not fit 32 bits: read as 1"},
    {"time_of_a_day", L"[wait_1]\r\ntime=86400000\r\n", {}, L"wait_1", L"time", Severity::Warning,
     L"time 86400000 ms is 24 h 0 min 0 s: the launch pauses that long (time is in milliseconds)"},
    {"gid_wrapped_negative", L"[main]\r\ngid=3000000000\r\n", {}, L"main", L"gid", Severity::Error,
     L"3000000000 does not fit 32 bits: read as -1294967296"},
    {"gid_negative", L"[main]\r\ngid=-5\r\n", {}, L"main", L"gid", Severity::Error,
     L"gid -5 is negative: no game has it"},
    {"show_not_a_number", L"[run_1]\r\nexe=gamepatch\\tool.exe\r\nshow=max\r\n", {kTool}, L"run_1", L"show",
     Severity::Warning, L"\"max\" is not a whole number: read as 0"},
    {"show_out_of_range", L"[run_1]\r\nexe=gamepatch\\tool.exe\r\nshow=20\r\n", {kTool}, L"run_1", L"show",
     Severity::Warning, L"show 20 is no window state (0 to 11)"},
    {"command_line_too_long", L"[run_1]\r\nexe=gamepatch\\tool.exe\r\nparam=" + std::wstring(2580, L'x') + L"\r\n",
     {kTool}, L"run_1", L"param", Severity::Error, L"The command line is over 2599 characters: RunExe fails"},
    {"link_type", L"[link_1]\r\nsrc=a\r\ndst=b\r\ntype=4\r\n", {}, L"link_1", L"type", Severity::Error,
     L"link_1 Unknown Link Type: 4"},
    {"file_op_unknown", L"[file_1]\r\nsrc=gamepatch\r\ndst=x\r\nop=9\r\n", {}, L"file_1", L"op", Severity::Warning,
     L"op 9 is no operation: the task does nothing"},
    // The launcher resolves and looks for the source before it looks at the operation.
    {"file_op_unknown_source_unresolvable", L"[file_1]\r\nsrc=%KICKOFF_NOPE_CD%\\x\r\nop=9\r\n", {}, L"file_1",
     L"src", Severity::Error, L"file_1 Get Path Fail : %KICKOFF_NOPE_CD%\\x",
     L"op 9 is no operation: the task does nothing"},
    {"file_op_unknown_source_missing", L"[file_1]\r\nsrc=nothere.txt\r\nop=9\r\n", {}, L"file_1", L"src",
     Severity::Error, L"file_1 File Not Exist: {game}nothere.txt", L"op 9 is no operation: the task does nothing"},
    // Paths.
    {"missing_source", L"[file_1]\r\nsrc=gamepatch\\nothere\r\ndst=x\r\n", {}, L"file_1", L"src", Severity::Error,
     L"file_1 File Not Exist: {game}gamepatch\\nothere"},
    {"delete_of_nothing", L"[file_1]\r\nsrc=nothere.txt\r\nop=5\r\n", {}, L"file_1", L"src", Severity::Error,
     L"file_1 File Not Exist: {game}nothere.txt"},
    // A copy with no dst names the game's folder, onto which a file is never copied: it makes
    // nothing a later task could find.
    {"copy_onto_the_game_folder_makes_nothing",
     L"[file_1]\r\nsrc=a.txt\r\n[xml_2]\r\nsrc=none.xml\r\nr@a=1\r\n", {{L"a.txt", "a"}}, L"xml_2", L"src",
     Severity::Error, L"xml_2 File Not Exist: {game}none.xml",
     L"-> {game}none.xml (not there now: file_1 makes it before this task runs)"},
    {"copy_of_a_file_onto_a_folder", L"[file_1]\r\nsrc=a.txt\r\n", {{L"a.txt", "a"}}, L"file_1", L"dst",
     Severity::Warning, L"dst names a folder: the file cannot be copied or moved onto it (dst names the file to make)"},
    {"copy_of_a_file_into_a_missing_folder", L"[file_1]\r\nsrc=a.txt\r\ndst=sub\\a.txt\r\n", {{L"a.txt", "a"}},
     L"file_1", L"dst", Severity::Warning,
     L"The folder of dst does not exist: a single file's copy or move does not make it"},
    // Below a copied folder, only what the source holds comes there.
    {"only_what_a_copied_folder_holds_is_made",
     L"[file_1]\r\nsrc=gamepatch\\defaults\r\ndst=config\r\nop=2\r\n[file_2]\r\nsrc=config\\b.cfg\r\ndst=b.cfg\r\n",
     {{L"gamepatch\\defaults\\a.cfg", "x"}}, L"file_2", L"src", Severity::Error,
     L"file_2 File Not Exist: {game}config\\b.cfg"},
    {"missing_program", L"[run_1]\r\nexe=bin\\game.exe\r\n", {}, L"run_1", L"exe", Severity::Error,
     L"run_1 File Not Exist: {game}bin\\game.exe"},
    {"unknown_folder_variable", L"[url_1]\r\nexe=$CSIDL_NOSUCH$\\a.exe\r\n", {}, L"url_1", L"exe", Severity::Error,
     L"url_1 Get Path Fail : $CSIDL_NOSUCH$\\a.exe"},
    {"made_by_an_earlier_task",
     L"[file_1]\r\nsrc=gamepatch\\defaults\r\ndst=config\r\nop=2\r\n[file_2]\r\nsrc=config\\a.cfg\r\ndst=b.cfg\r\n",
     {{L"gamepatch\\defaults\\a.cfg", "x"}}, L"file_2", L"src", Severity::Note,
     L"-> {game}config\\a.cfg (not there now: file_1 makes it before this task runs)"},
    {"document_made_by_an_earlier_task",
     L"[file_1]\r\nsrc=gamepatch\\s.json\r\ndst=s.json\r\nop=1\r\n[json_2]\r\nsrc=s.json\r\nport=2\r\n",
     {{L"gamepatch\\s.json", "{\"port\": 1}"}}, L"json_2", L"src", Severity::Note,
     L"-> {game}s.json (not there now: file_1 makes it before this task runs)"},
    {"move_into_itself", L"[file_1]\r\nsrc=gamepatch\r\ndst=gamepatch\\inner\r\nop=3\r\n", {}, L"file_1", L"dst",
     Severity::Error, L"file_1 Refused, Target Inside Source : {game}gamepatch->{game}gamepatch\\inner"},
    {"url_with_nothing", L"[url_1]\r\n", {}, L"url_1", L"param", Severity::Warning,
     L"exe and param are empty: the shell is given nothing to open"},
    {"shell_line_too_long", L"[shell_1]\r\nrun=" + std::wstring(1037, L'x') + L"\r\n", {}, L"shell_1", L"run",
     Severity::Error, L"run is 1037 characters, over the 1036 that cmd.exe is given: RunShell fails"},
    // Document edits.
    {"skv_rejected", L"[ini_1]\r\nsrc=gamepatch\\game.ini\r\nskv1=Video Width 1920\r\n",
     {{L"gamepatch\\game.ini", "[Video]\r\nWidth=800\r\n"}}, L"ini_1", L"skv1", Severity::Error,
     L"ini_1 Unknown Key: Video Width 1920"},
    // The launcher stops at a missing file before it reads the entries.
    {"ini_file_missing", L"[ini_1]\r\nsrc=none.ini\r\nskv1=nodollar\r\n", {}, L"ini_1", L"src", Severity::Error,
     L"ini_1 File Not Exist: {game}none.ini", L"ini_1 Unknown Key: nodollar"},
    {"skv_past_199", L"[ini_1]\r\nsrc=gamepatch\\game.ini\r\nskv200=Video$Width=1\r\n",
     {{L"gamepatch\\game.ini", "[Video]\r\nWidth=800\r\n"}}, L"ini_1", L"skv200", Severity::Warning,
     L"No ini task reads this key: did you mean skv20?"},
    {"json_path_reaches_nothing", L"[json_1]\r\nsrc=gamepatch\\s.json\r\nnet.prot=1\r\n",
     {{L"gamepatch\\s.json", "{\"net\": {\"port\": 1}}"}}, L"json_1", L"net.prot", Severity::Error,
     L"Json resolve path Fail: net.prot"},
    {"json_not_parsed", L"[json_1]\r\nsrc=gamepatch\\s.json\r\nnet.port=1\r\n",
     {{L"gamepatch\\s.json", "{\"net\": {\"port\": 1}} x"}}, L"json_1", L"src", Severity::Error,
     L"json_1 LoadJson Parse Fail : {game}gamepatch\\s.json"},
    {"json_not_kept_by_the_rewrite", L"[json_1]\r\nsrc=gamepatch\\s.json\r\nnet.port=1\r\n",
     {{L"gamepatch\\s.json", "{\"net\": {\"port\": 1}, \"big\": 18446744073709551616}"}}, L"json_1", L"src",
     Severity::Error, L"json_1 LoadJson Refused : {game}gamepatch\\s.json, Not Kept By The Rewrite: Number At big"},
    {"json_src_in_capitals", L"[json_1]\r\nSRC=gamepatch\\s.json\r\n", {}, L"json_1", L"SRC", Severity::Warning,
     L"Only src in lower case names the document: this line is read as an edit"},
    {"xml_path_reaches_nothing", L"[xml_1]\r\nsrc=gamepatch\\c.xml\r\nconfig/sever@port=1\r\n",
     {{L"gamepatch\\c.xml", "<config><server port=\"1\"/></config>"}}, L"xml_1", L"config/sever@port",
     Severity::Error, L"XML No Find FirstChildElement: sever"},
    {"xml_not_well_formed", L"[xml_1]\r\nsrc=gamepatch\\c.xml\r\nconfig@port=1\r\n",
     {{L"gamepatch\\c.xml", "<config><server port=\"1\"/></config/>"}}, L"xml_1", L"src", Severity::Error,
     L"xml_1 LoadXml Refused : {game}gamepatch\\c.xml, Not Well-Formed: not well-formed (invalid token), Line 1, "
     L"Column 35"},
    {"xml_sibling_missing", L"[xml_1]\r\nsrc=gamepatch\\c.xml\r\nconfig/server[1]@port=2\r\n",
     {{L"gamepatch\\c.xml", "<config><server port=\"1\"/></config>"}}, L"xml_1", L"config/server[1]@port",
     Severity::Error, L"XML No Find NextSiblingElement: server"},
    // Messages.
    {"message_stops_the_run", L"[msg_1]\r\ntitle=t\r\n[wait_2]\r\ntime=1\r\n", {}, L"msg_1", L"continue",
     Severity::Warning, L"The run stops after this message: the task after it never runs"},
    // Runtime items.
    {"runtime_after_a_gap", L"[runtime_2]\r\ncheckType=3\r\ncheckPath=C:\\x\r\n", {}, L"runtime_2", L"",
     Severity::Warning,
     L"Never read: the runtime items are runtime_1, runtime_2, ... up to the first one without checkType 1 to 5 "
     L"(at most runtime_29)"},
    {"runtime_installer_missing",
     L"[runtime_1]\r\ncheckType=3\r\ncheckPath=C:\\nothere.dll\r\ninstName=Pkg\r\ninstFile=setup.exe\r\n", {},
     L"runtime_1", L"instFile", Severity::Error, L"MSG: Install: name=Pkg, file={game}setup.exe, param=, code=2"},
    {"runtime_key_typo", L"[runtime_1]\r\ncheckType=3\r\ncheckPaht=C:\\x\r\n", {}, L"runtime_1", L"checkPaht",
     Severity::Warning, L"No runtime item reads this key: did you mean checkPath?"},
    // The dialog.
    {"dialog_without_skin", L"[dlg_1]\r\nbtnCount=1\r\nbtn1Exe=http://example.com/\r\n", {}, L"dlg_1", L"",
     Severity::Error, L"Skin package not usable: {game}gamepatch\\Res.dat, Error=2: the dialog is not shown"},
    // The dialog writes no line of its own for a button: what a click would find is told in
    // the checker's words.
    {"dialog_button_target_missing", L"[dlg_1]\r\nbtnCount=1\r\nbtn1Exe=game.exe\r\n", {}, L"dlg_1", L"btn1Exe",
     Severity::Warning, L"Nothing at {game}game.exe now: a click on the button opens nothing",
     L"dlg_1 File Not Exist: {game}game.exe"},
};

// One body for the whole table: place the files, check, look for the wanted finding, then rule out
// what must not be said. The expectations do not stop the test, so one failing case shows each of
// its mismatches.
TEST_P(BrokenConfigTest, GivesItsFinding)
{
    const BrokenConfig& broken = GetParam();
    for (const auto& [relative, bytes] : broken.files) {
        Place(relative, bytes);
    }
    const CheckResult result = Check(broken.config);
    const Finding wanted = Expected(broken.section, broken.key, broken.severity, broken.message);
    EXPECT_TRUE(Has(result, wanted)) << "wanted " << Describe(wanted) << "\ngot:\n" << Describe(result.findings);
    if (!broken.absent.empty()) {
        // The unwanted text may hold {game} as well; left unfilled it would match nothing and the
        // check below would pass without testing anything.
        const std::wstring absent = ReplaceAll(broken.absent, L"{game}", game.path());
        EXPECT_TRUE(std::none_of(result.findings.begin(), result.findings.end(),
                                 [&](const Finding& finding) {
                                     // Key and severity are not compared, so the message is
                                     // unwanted in this section wherever and however gravely it is
                                     // reported.
                                     return finding.section == broken.section && finding.message == absent;
                                 }))
            << "not wanted: " << Narrow(absent) << "\ngot:\n" << Describe(result.findings);
    }
    // The exit code follows the gravest finding: 2 for an error, 1 for a warning, 0 when there are
    // only notes.
    const int exitCode = broken.severity == Severity::Error ? 2 : broken.severity == Severity::Warning ? 1 : 0;
    // At least this code, not exactly it, because a configuration may have graver findings besides
    // the one its case is about.
    EXPECT_GE(result.ExitCode(), exitCode);
    if (broken.severity == Severity::Note) {
        // An explanation, not a fault: nothing else in the section may call it one.
        EXPECT_TRUE(std::none_of(result.findings.begin(), result.findings.end(),
                                 [&broken](const Finding& finding) {
                                     // Matters for files an earlier task makes: file_2 reads
                                     // config\a.cfg, which is not there yet, and must get the note
                                     // about file_1 without also being told that the file is
                                     // missing.
                                     return finding.section == broken.section && finding.severity != Severity::Note;
                                 }))
            << Describe(result.findings);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenConfigTest, testing::ValuesIn(kBrokenConfigs));

// The counterpart of the broken cases: a sound configuration must not raise a warning. The message
// has continue=1 because without it the run would stop there and the program after it would be
// reported as never running.
TEST_F(ConfigCheckTest, CleanConfigurationHasOnlyNotes)
{
    Place(L"gamepatch\\tool.exe", "MZ");
    const CheckResult result =
        Check(L"[main]\r\ngid=7\r\n[msg_1]\r\ntitle=Hi\r\ntxt=Go\r\ncontinue=1\r\n[run_2]\r\nexe=gamepatch\\tool.exe\r\n");
    EXPECT_EQ(result.ExitCode(), 0) << Describe(result.findings);
    // Only msg_1 and run_2 count as tasks; [main] is not one.
    EXPECT_EQ(result.taskCount, 2);
    EXPECT_EQ(result.errors, 0);
    EXPECT_EQ(result.warnings, 0);
    EXPECT_EQ(SummaryLine(result), L"2 tasks, 0 errors, 0 warnings: clean");
}

// The list 3,1,2,3 differs from the order of the sections and names id 3 twice, so the numbering
// has to come from the list. Each task shows another way to run: the url waits for the
// prerequisite check, the link has a thread of its own because of wait=0, and the program runs in
// order on the main thread.
TEST_F(ConfigCheckTest, ExplainsOrderThreadsAndThePrerequisiteWait)
{
    Place(L"gamepatch\\a.txt", "a");
    Place(L"gamepatch\\tool.exe", "MZ");
    const CheckResult result = Check(
        L"[main]\r\nidlist=3,1,2,3\r\n"
        L"[link_1]\r\nsrc=gamepatch\\a.txt\r\ndst=b.txt\r\nwait=0\r\n"
        L"[run_2]\r\nexe=gamepatch\\tool.exe\r\n"
        L"[url_3]\r\nparam=http://example.com/\r\n");
    // Entries of the list are counted, not sections: id 3 counts twice, which makes four tasks out
    // of three sections.
    EXPECT_EQ(result.taskCount, 4);
    // The second run of url_3 gets a short reference to the first explanation instead of a header
    // with its number. For keys, "= 0" is a value read from the configuration, while "(default)"
    // marks one that was not given.
    const Finding headers[] = {
        Expected(L"url_3", L"", Severity::Note,
                 L"Task 1 of 4: url (type 5), id 3; runs in order on the main thread; waits for the prerequisite "
                 L"check to end first"),
        Expected(L"link_1", L"", Severity::Note,
                 L"Task 2 of 4: link (type 1), id 1; runs on a thread of its own (wait is 0), joined after the last "
                 L"task"),
        Expected(L"run_2", L"", Severity::Note, L"Task 3 of 4: run (type 4), id 2; runs in order on the main thread"),
        Expected(L"url_3", L"", Severity::Note,
                 L"Listed again in [main] idlist: runs once more, as explained above"),
        // Keys as read, defaults marked.
        Expected(L"link_1", L"wait", Severity::Note, L"= 0"),
        Expected(L"link_1", L"type", Severity::Note, L"= 1 (default)"),
        Expected(L"run_2", L"show", Severity::Note, L"= 1 (default)"),
        Expected(L"run_2", L"exe", Severity::Note, L"-> {game}gamepatch\\tool.exe"),
    };
    for (const Finding& header : headers) {
        EXPECT_TRUE(Has(result, header)) << "wanted " << Describe(header) << "\ngot:\n" << Describe(result.findings);
    }
}

// Tells apart an item that was skipped and one that was never reached. The path of 2600 characters
// is one over the limit, so runtime_1 is dropped, but its checkType is valid and the reading does
// not end there.
TEST_F(ConfigCheckTest, RuntimeItemLeftOutForALongValueWasStillRead)
{
    const CheckResult result = Check(L"[runtime_1]\r\ncheckType=3\r\ncheckPath=" + std::wstring(2600, L'x') +
                                     L"\r\ninstFile=setup.exe\r\n[runtime_2]\r\ncheckType=3\r\ncheckPath=C:\\x\r\n");
    // Section and key are empty: this finding belongs to the configuration as a whole, and the
    // item is named in the message itself.
    EXPECT_TRUE(Has(result, Expected(L"", L"", Severity::Error,
                                     L"MSG: runtime_1 checkPath Over 2599 Characters, Item Skipped")))
        << Describe(result.findings);
    // Left out, not unread: the items go on after it.
    EXPECT_TRUE(std::none_of(result.findings.begin(), result.findings.end(), [](const Finding& finding) {
        // This is how the warning about items behind a gap begins. If it appeared here, runtime_2
        // would have been taken for unreachable just because the item before it was skipped.
        return finding.message.rfind(L"Never read", 0) == 0;
    })) << Describe(result.findings);
}

// Takes three images out of a complete skin and expects each to be named with its own consequence.
// Only the background is an error, as the dialog cannot be shown without it; the lack of a close
// button or of a piece of the frame is a warning.
TEST_F(ConfigCheckTest, SkinPackageMissingImagesAreNamed)
{
    std::vector<ZipEntry> entries = DemoSkinEntries();
    // remove_if only moves the entries to keep to the front and returns where they end; erase then
    // drops the rest.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const ZipEntry& entry) {
                                     return entry.name == "Skin/background.png" || entry.name == "Skin/close.png" ||
                                            entry.name == "Skin/wnd_03.png";
                                 }),
                  entries.end());
    Place(L"gamepatch\\Res.dat", BuildZip(entries));
    const CheckResult result = Check(L"[dlg_1]\r\nbtnCount=1\r\nbtn1Exe=http://example.com/\r\n");
    // Where an image may also go by a Chinese file name, the message gives both, so the operator
    // can look for either. The frame piece has a single name.
    const Finding wanted[] = {
        Expected(L"dlg_1", L"", Severity::Error,
                 L"Skin image missing: Skin/background.png (or Skin/\x80CC\x666F.png): the dialog is not shown"),
        Expected(L"dlg_1", L"", Severity::Warning,
                 L"Skin image missing: Skin/close.png (or Skin/\x5173\x95ED.png): the dialog has no close button"),
        Expected(L"dlg_1", L"", Severity::Warning, L"Skin image missing: Skin/wnd_03.png: the dialog's frame has a gap"),
    };
    for (const Finding& finding : wanted) {
        EXPECT_TRUE(Has(result, finding)) << "wanted " << Describe(finding) << "\ngot:\n" << Describe(result.findings);
    }
    // The images that are there decode: only the three taken out are missing (and the maximise
    // strip, which this skin never had and which is only noted).
    EXPECT_EQ(std::count_if(result.findings.begin(), result.findings.end(),
                            [](const Finding& finding) {
                                // Leaving out the notes keeps the maximise image out of the count.
                                // A fourth hit would mean that an image still in the package was
                                // not read.
                                return finding.severity != Severity::Note &&
                                       finding.message.rfind(L"Skin image missing", 0) == 0;
                            }),
              3)
        << Describe(result.findings);
}

// Here the same three images stay in the package but in forms the launcher does not read. The
// finding must give that reason, since an operator told that a file is missing would look into the
// archive and find it there.
TEST_F(ConfigCheckTest, SkinImagesThePackageHoldsButCannotReadAreSaidToBeSo)
{
    std::vector<ZipEntry> entries = DemoSkinEntries();
    // One reason for each image: encrypted, then two compression methods. The numbers 12 and 14
    // come back in the messages beside the names of the methods.
    for (ZipEntry& entry : entries) {
        if (entry.name == "Skin/background.png") {
            entry.flags = kZipEncrypted;
        } else if (entry.name == "Skin/close.png") {
            entry.rawMethod = 12;  // bzip2
        } else if (entry.name == "Skin/wnd_03.png") {
            entry.rawMethod = 14;  // LZMA
        }
    }
    Place(L"gamepatch\\Res.dat", BuildZip(entries));
    const CheckResult result = Check(L"[dlg_1]\r\nbtnCount=1\r\nbtn1Exe=http://example.com/\r\n");
    const Finding wanted[] = {
        Expected(L"dlg_1", L"", Severity::Error,
                 L"Skin image not readable: Skin/background.png is in the package but encrypted: "
                 L"the dialog is not shown"),
        Expected(L"dlg_1", L"", Severity::Warning,
                 L"Skin image not readable: Skin/close.png is in the package but compressed with bzip2 (method 12), "
                 L"which the launcher does not read: the dialog has no close button"),
        Expected(L"dlg_1", L"", Severity::Warning,
                 L"Skin image not readable: Skin/wnd_03.png is in the package but compressed with LZMA (method 14), "
                 L"which the launcher does not read: the dialog's frame has a gap"),
    };
    for (const Finding& finding : wanted) {
        EXPECT_TRUE(Has(result, finding)) << "wanted " << Describe(finding) << "\ngot:\n" << Describe(result.findings);
    }
    // Those three are not also called missing; the rest of the skin is read.
    EXPECT_EQ(std::count_if(result.findings.begin(), result.findings.end(),
                            [](const Finding& finding) {
                                // The prefix stops before "missing" or "not readable" and so
                                // counts both wordings. Three in all means that none of the images
                                // is reported under both.
                                return finding.severity != Severity::Note &&
                                       finding.message.rfind(L"Skin image", 0) == 0;
                            }),
              3)
        << Describe(result.findings);
}

// Skins as archivers write them: every image is found, none is called missing.
struct ArchiverSkinCase {
    std::string name;
    // A function rather than a ready list, so the entries are built when the test runs and not
    // while the cases are being registered.
    std::function<std::vector<ZipEntry>()> entries;
};
KICKOFF_CASE_NAME(ArchiverSkinCase, name)

class ArchiverSkin : public ConfigCheckTest, public testing::WithParamInterface<ArchiverSkinCase> {};

// The three cases differ only in how the entry names are written, so each must give the same
// result as the plain demo skin.
TEST_P(ArchiverSkin, HasEveryImage)
{
    Place(L"gamepatch\\Res.dat", BuildZip(GetParam().entries()));
    const CheckResult result = Check(L"[dlg_1]\r\nbtnCount=1\r\nbtn1Exe=http://example.com/\r\n");
    // The demo skin has no maximise strip, which is only noted.
    const auto skinFindings = std::count_if(result.findings.begin(), result.findings.end(), [](const Finding& finding) {
        // The short prefix also takes in the message about an unusable package, so a skin that
        // could not be opened at all would not pass unseen.
        return finding.message.rfind(L"Skin", 0) == 0;
    });
    // Exactly one finding about the skin, which the next check pins down as the note on the
    // maximise strip.
    EXPECT_EQ(skinFindings, 1) << Describe(result.findings);
    EXPECT_TRUE(Has(result, Expected(L"dlg_1", L"", Severity::Note,
                                     L"Skin image missing: Skin/max.png (or Skin/\x6700\x5927\x5316.png): the dialog "
                                     L"has no maximise button (which does nothing)")))
        << Describe(result.findings);
}

// The last case applies both changes, names first and separators second, because handling each
// alone does not prove that they work together.
INSTANTIATE_TEST_SUITE_P(
    Skin, ArchiverSkin,
    testing::Values(ArchiverSkinCase{"backslashes", [] { return WithBackslashes(DemoSkinEntries()); }},
                    ArchiverSkinCase{"utf8_chinese_names", [] { return WithUtf8ChineseNames(DemoSkinEntries()); }},
                    ArchiverSkinCase{"utf8_chinese_names_with_backslashes",
                                     [] { return WithBackslashes(WithUtf8ChineseNames(DemoSkinEntries())); }}));

// Asks for far more buttons than the demo skin has places, which must be a warning and not an
// error.
TEST_F(ConfigCheckTest, ButtonsTheSkinHasNoRoomFor)
{
    Place(L"gamepatch\\Res.dat", BuildZip(DemoSkinEntries()));
    std::wstring config = L"[dlg_1]\r\nbtnCount=60\r\n";
    // Each button gets a target, so that the warning is about room and not about buttons without
    // one.
    for (int n = 1; n <= 60; ++n) {
        config += L"btn" + std::to_wstring(n) + L"Exe=http://example.com/\r\n";
    }
    const CheckResult result = Check(config);
    // Searched for by the parts around the number of buttons that fit. That number depends on the
    // skin's layout and is deliberately not fixed here.
    const auto fits = std::find_if(result.findings.begin(), result.findings.end(), [](const Finding& finding) {
        return finding.section == L"dlg_1" && finding.severity == Severity::Warning &&
               finding.message.rfind(L"dlg_1 Only ", 0) == 0 && finding.message.find(L"Of 60 Buttons Fit The Skin") !=
                                                                        std::wstring::npos;
    });
    EXPECT_NE(fits, result.findings.end()) << Describe(result.findings);
}

class CheckReportSettingsTest : public ConfigCheckTest {
protected:
    // Stands for the report settings of the seat. A test that does not call Set sees a seat
    // without any, which the first test relies on.
    SeatReportSettings settings;
};

TEST_F(CheckReportSettingsTest, MissingOnTheSeatIsAWarning)
{
    // gid is positive, so the missing settings are the one thing that keeps the report from being
    // sent.
    const CheckResult result = Check(L"[main]\r\ngid=5\r\nClickReport=1\r\n");
    EXPECT_TRUE(Has(result, Expected(L"main", L"ClickReport", Severity::Warning,
                                     L"Report settings missing on this seat: no usage report is sent")))
        << Describe(result.findings);
}

TEST_F(CheckReportSettingsTest, PresentSettingsNameTheServerButNeverTheKey)
{
    // The second value is the key. It is a distinctive word, so finding it in the output can only
    // mean that it was printed.
    settings.Set(L"stats.example.net:8080", L"Secret42Key");
    const CheckResult result = Check(L"[main]\r\ngid=5\r\nClickReport=1\r\n");
    EXPECT_TRUE(Has(result, Expected(L"main", L"ClickReport", Severity::Note,
                                     L"The usage report goes to stats.example.net:8080")))
        << Describe(result.findings);
    // Both formats are searched, since each writes the findings with code of its own and either
    // could let the key out.
    EXPECT_EQ(FormatCheckText(result).find(L"Secret42Key"), std::wstring::npos);
    EXPECT_EQ(FormatCheckJson(result).find("Secret42Key"), std::string::npos);
}

TEST_F(CheckReportSettingsTest, ClickReportWithoutAGameId)
{
    // The settings are there, so the warning has to come from the absent gid and not from the
    // seat.
    settings.Set(L"stats.example.net", L"Secret42Key");
    const CheckResult result = Check(L"[main]\r\nClickReport=1\r\n");
    EXPECT_TRUE(Has(result, Expected(L"main", L"ClickReport", Severity::Warning,
                                     L"ClickReport is set but gid is not positive: no usage report is sent")))
        << Describe(result.findings);
}

// The text output carries the configuration's own text (values as read, paths, sections) and
// the launcher's lines: one finding per line, whatever the text holds.
TEST(CheckTextTest, ControlCharactersAreShownEscaped)
{
    // Filled in by hand instead of by a check, as section names and keys with line breaks could
    // not be brought in through a configuration file.
    CheckResult result;
    result.iniPath = L"D:\\G\\gamepatch\\gconfig.ini";
    // The counts are set to agree with the findings below. They also test the wording of the
    // summary: "1 task" and "1 warning" in the singular, "0 errors" in the plural.
    result.taskCount = 1;
    result.warnings = 1;
    // The literal is split after \x01 because the b would otherwise be read as part of the escape.
    // Both findings have the same section, so a single heading is expected. The last field is the
    // logged mark.
    result.findings = {{L"run\t1", L"param", Severity::Note, L"= -a\x01" L"b\r\nforged line", false},
                       {L"run\t1", L"exe\n", Severity::Warning, L"two\nlines\u2028", true}};
    // The only real line ends are those the formatter writes itself; without the escaping, "forged
    // line" would stand on a line of its own and look like a finding. U+2028 is escaped too, since
    // many viewers break a line at it. A note has no severity word in front, a warning does.
    EXPECT_EQ(FormatCheckText(result), L"KickoffCheck: D:\\G\\gamepatch\\gconfig.ini\r\n"
                                       L"\r\n[run\\t1]\r\n"
                                       L"  param = -a\\x01b\\r\\nforged line\r\n"
                                       L"  warning: exe\\n: two\\nlines\\u2028\r\n"
                                       L"\r\n1 task, 0 errors, 1 warning: warnings\r\n");
}

TEST(NearestKeyTest, TyposAndStrangers)
{
    // The keys a run task reads, as in the messages about unknown keys; the answer is one of these
    // or an empty string.
    const std::vector<std::wstring> known = {L"exe", L"param", L"show", L"wait_process_exit"};
    EXPECT_EQ(NearestKey(L"exee", known), L"exe");
    EXPECT_EQ(NearestKey(L"EXE", known), L"exe");          // letter case is no typo
    EXPECT_EQ(NearestKey(L"parma", known), L"param");      // a swap is one edit
    // One letter is left out here, and one too many was typed in exee above; both are a single
    // edit away.
    EXPECT_EQ(NearestKey(L"wait_proces_exit", known), L"wait_process_exit");
    EXPECT_EQ(NearestKey(L"ex", known), L"exe");
    EXPECT_EQ(NearestKey(L"x", known), L"");               // one letter is too short to guess from
    // The closest key is exe, three edits away, which is too far to be offered as a typo.
    EXPECT_EQ(NearestKey(L"time", known), L"");
}

}  // namespace
