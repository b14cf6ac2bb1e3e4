// KickoffCheck.exe as an operator runs it: the demo game is clean, nothing of the game is
// started, changed or shown, and the JSON form carries every finding.
#include "CafeClient.h"
#include "CaseNames.h"
#include "CheckRuns.h"
#include "KickoffRun.h"
#include "Recorder.h"
#include "RegistryKeys.h"
#include "SkinFiles.h"
#include "FileTrees.h"
#include "TestFiles.h"
#include "base/Handles.h"

#include "version/KickoffVersion.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <sstream>

using namespace kickoff::test;

namespace {

class KickoffCheckTest : public testing::Test {
protected:
    KickoffCheckTest() { CreateDirectoryW((game / L"gamepatch").c_str(), nullptr); }

    void WriteConfig(const std::wstring& text) const { WriteUtf16(game / L"gamepatch\\gconfig.ini", text); }

    TempDir game;
};

TEST_F(KickoffCheckTest, DemoGameIsClean)
{
    CopyTree(KICKOFF_DEMO_GAME, game.path());
    ASSERT_TRUE(CopyFileW((ProgramDir() + L"SampleGame.exe").c_str(), (game / L"SampleGame.exe").c_str(), FALSE));
    WriteBytes(game / L"gamepatch\\Res.dat", BuildZip(DemoSkinEntries()));
    CafeClient client;
    client.SetGameRecord(1204, L"Kickoff demo|" + game.path() + L"|1");

    const CheckRun run = RunCheck({game.path()});
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("14 tasks, 0 errors, 0 warnings: clean"), std::string::npos) << run.output;
    // The button's [1204] is the game's own folder on this seat.
    EXPECT_NE(run.output.find("btn1Exe -> " + Narrow(game.path()) + "SampleGame.exe"), std::string::npos)
        << run.output;
}

TEST_F(KickoffCheckTest, NothingIsStartedChangedOrShown)
{
    const std::wstring recorder = PlaceRecorder(game.path(), L"tool.exe");
    WriteBytes(game / L"gamepatch\\game.ini", "[Video]\r\nWidth=800\r\n");
    WriteBytes(game / L"gamepatch\\s.json", "{\"port\": 1}");
    WriteBytes(game / L"gamepatch\\c.xml", "<config><title>Old</title></config>");
    WriteBytes(game / L"old.txt", "keep me");
    WriteUtf16(game / L"gamepatch\\patch.reg",
               L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\KickoffCheckTest]\r\n"
               L"\"Path\"=\"[currentpath]\"\r\n");
    WriteBytes(game / L"gamepatch\\Res.dat", BuildZip(DemoSkinEntries()));
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KickoffCheckTest");
    // With the log on: a check that opened it would leave a log file. The run task waits for
    // its program, so a program the check started would have recorded itself by its end.
    WriteConfig(L"[main]\r\nwrite_log=1\r\n"
                L"[msg_1]\r\ntitle=Check\r\ntxt=Shown only by the launcher\r\ncontinue=1\r\n"
                L"[run_2]\r\nexe=tool.exe\r\nwait_process_exit=1\r\n"
                L"[url_3]\r\nexe=tool.exe\r\nparam=x\r\n"
                L"[shell_4]\r\nrun=echo shell>marker.txt\r\n"
                L"[file_5]\r\nsrc=gamepatch\r\ndst=copied\r\nop=2\r\n"
                L"[file_6]\r\nsrc=old.txt\r\nop=5\r\n"
                L"[link_7]\r\nsrc=gamepatch\\game.ini\r\ndst=linked.ini\r\ntype=3\r\n"
                L"[reg_8]\r\nsrc=gamepatch\\patch.reg\r\n"
                L"[ini_9]\r\nsrc=gamepatch\\game.ini\r\nskv1=Video$Width=1920\r\n"
                L"[json_10]\r\nsrc=gamepatch\\s.json\r\nport=2\r\n"
                L"[xml_11]\r\nsrc=gamepatch\\c.xml\r\nconfig/title=New\r\n"
                L"[wait_12]\r\ntime=5000\r\n"
                L"[dlg_13]\r\nbtnCount=1\r\nbtn1Exe=tool.exe\r\n"
                L"[runtime_1]\r\ncheckType=3\r\ncheckPath=C:\\nothere.dll\r\ninstName=Pkg\r\ninstFile=tool.exe\r\n");

    const auto begin = std::chrono::steady_clock::now();
    const CheckRun run = RunCheck({game.path()});
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("13 tasks, 0 errors, 0 warnings: clean"), std::string::npos) << run.output;
    // The runtime item is missing on this seat: the check names the installer it would run.
    EXPECT_NE(run.output.find("the prerequisite thread runs " + Narrow(game.path()) + "tool.exe"), std::string::npos)
        << run.output;

    EXPECT_TRUE(run.boxes.empty());
    EXPECT_LT(elapsed, std::chrono::milliseconds(5000)) << "the wait task paused the check";
    EXPECT_TRUE(ReadRecords(RecordFileOf(recorder)).empty());
    EXPECT_FALSE(FileExists(game / L"marker.txt"));
    EXPECT_FALSE(FileExists(game / L"copied"));
    EXPECT_FALSE(FileExists(game / L"linked.ini"));
    EXPECT_EQ(ReadBytes(game / L"old.txt"), "keep me");
    EXPECT_EQ(ReadBytes(game / L"gamepatch\\game.ini"), "[Video]\r\nWidth=800\r\n");
    EXPECT_EQ(ReadBytes(game / L"gamepatch\\s.json"), "{\"port\": 1}");
    EXPECT_EQ(ReadBytes(game / L"gamepatch\\c.xml"), "<config><title>Old</title></config>");
    EXPECT_FALSE(FileExists(game / L"gamepatch\\patch_rg64.reg"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\KickoffCheckTest", 0));
    EXPECT_FALSE(FileExists(game / L"gamepatch\\Kickoff64.log"));
    EXPECT_FALSE(FileExists(game / L"gamepatch\\KickoffCheck.log"));
}

TEST_F(KickoffCheckTest, JsonHasOneObjectPerFinding)
{
    WriteConfig(L"[main]\r\nidlist=1,9\r\n[msg_1]\r\ncontinue=1\r\ntitel=x\r\n[runx_2]\r\n");
    const CheckRun run = RunCheck({L"--json", game / L"gamepatch\\gconfig.ini"});
    EXPECT_EQ(run.exitCode, 2u) << run.output;

    Json::Value root;
    ASSERT_TRUE(ParseJsonOutput(run, root));
    EXPECT_EQ(root["exitCode"].asInt(), 2);
    EXPECT_EQ(root["tasks"].asInt(), 1);
    const Json::Value& findings = root["findings"];
    ASSERT_TRUE(findings.isArray());
    int errorCount = 0;
    int warningCount = 0;
    std::set<std::string> seen;
    for (const Json::Value& finding : findings) {
        ASSERT_TRUE(finding.isObject());
        EXPECT_EQ(finding.getMemberNames(),
                  (std::vector<std::string>{"key", "logged", "message", "section", "severity"}));
        ASSERT_TRUE(finding["logged"].isBool());
        const std::string severity = finding["severity"].asString();
        EXPECT_TRUE(severity == "note" || severity == "warning" || severity == "error") << severity;
        errorCount += severity == "error" ? 1 : 0;
        warningCount += severity == "warning" ? 1 : 0;
        seen.insert(finding["section"].asString() + "|" + finding["key"].asString() + "|" + severity + "|" +
                    finding["message"].asString() + (finding["logged"].asBool() ? "|logged" : ""));
    }
    EXPECT_EQ(root["errors"].asInt(), errorCount);
    EXPECT_EQ(root["warnings"].asInt(), warningCount);
    // The launcher's own lines are marked logged; the checker's explanations are not.
    for (const char* wanted : {"main|idlist|warning|Unknown Task Id: 9|logged",
                               "msg_1|titel|warning|No msg task reads this key: did you mean title?",
                               "runx_2||error|Unknown Task Type: runx_2|logged",
                               "runx_2||note|No task keyword begins with \"runx\"; did you mean run?: the section is "
                               "no task"}) {
        EXPECT_EQ(seen.count(wanted), 1u) << wanted << "\n" << run.output;
    }
}

struct ExitCase {
    const char* name;
    std::vector<std::wstring> arguments;  // {game} stands for the game folder
    std::wstring config;                  // empty: no gconfig.ini
    DWORD exitCode;
    const char* output;  // a piece of the output
};

KICKOFF_CASE_NAME(ExitCase, name)

class KickoffCheckExitTest : public KickoffCheckTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(KickoffCheckExitTest, ExitCodeSaysWhatWasFound)
{
    const ExitCase& exitCase = GetParam();
    if (!exitCase.config.empty()) {
        WriteConfig(exitCase.config);
    }
    std::vector<std::wstring> arguments;
    for (std::wstring argument : exitCase.arguments) {
        if (argument.rfind(L"{game}", 0) == 0) {
            argument = game.path() + argument.substr(6);
        }
        arguments.push_back(argument);
    }
    const CheckRun run = RunCheck(arguments);
    EXPECT_EQ(run.exitCode, exitCase.exitCode) << run.output;
    EXPECT_NE(run.output.find(exitCase.output), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KickoffCheckExitTest,
    testing::Values(
        ExitCase{"clean", {L"{game}"}, L"[wait_1]\r\ntime=10\r\n", 0, "1 task, 0 errors, 0 warnings: clean"},
        ExitCase{"warnings", {L"{game}"}, L"[wait_1]\r\ntimee=10\r\n", 1, "1 task, 0 errors, 1 warning: warnings"},
        ExitCase{"errors", {L"{game}gamepatch\\gconfig.ini"}, L"[run_1]\r\nexe=none.exe\r\n", 2,
                 "1 task, 1 error, 0 warnings: errors"},
        ExitCase{"no_configuration", {L"{game}"}, L"", 2, "No configuration file here: the launcher runs no task"},
        ExitCase{"no_argument", {}, L"", 2, "Usage: KickoffCheck.exe"},
        ExitCase{"no_such_folder", {L"{game}nothere"}, L"", 2, "KickoffCheck: no game folder or file at"},
        ExitCase{"two_folders", {L"{game}", L"{game}"}, L"", 2, "unexpected argument"},
        ExitCase{"help", {L"--help"}, L"", 0, "Exit code: 0 clean, 1 warnings, 2 errors"},
        ExitCase{"version", {L"--version"}, L"", 0, "KickoffCheck " KICKOFF_VERSION_TEXT "\r\n"}));

}  // namespace

namespace {

// A game disk: games side by side and one category deeper, a clean one, one with a warning,
// one with an error, one whose configuration cannot be read, one below a game's own folder
// (not searched), one too deep to be looked for, and a folder link back to the disk's top.
class KickoffCheckDiskTest : public testing::Test {
protected:
    void Game(const std::wstring& folder, const std::wstring& config) const
    {
        std::wstring path = disk.path();
        for (std::size_t start = 0; start < folder.size();) {
            const std::size_t end = folder.find(L'\\', start);
            path += folder.substr(start, end - start) + L"\\";
            CreateDirectoryW(path.c_str(), nullptr);
            start = end == std::wstring::npos ? folder.size() : end + 1;
        }
        CreateDirectoryW((path + L"gamepatch").c_str(), nullptr);
        if (config.empty()) {
            CreateDirectoryW((path + L"gamepatch\\gconfig.ini").c_str(), nullptr);  // not a file
        } else {
            WriteUtf16(path + L"gamepatch\\gconfig.ini", config);
        }
    }

    void MakeDisk() const
    {
        Game(L"Games\\Clean", L"[msg_1]\r\ntitle=Hi\r\ncontinue=1\r\n");
        Game(L"Games\\Typo", L"[msg_1]\r\ntitel=Hi\r\ncontinue=1\r\n");
        Game(L"Games\\Broken", L"[file_1]\r\nsrc=nothere.txt\r\n");
        Game(L"Games\\Unreadable", L"");
        Game(L"Racing\\Cars\\Fast", L"[wait_1]\r\ntime=0\r\n");
        Game(L"Games\\Clean\\Inner", L"[file_1]\r\nsrc=nothere.txt\r\n");
        Game(L"A\\B\\C\\D\\TooDeep", L"[file_1]\r\nsrc=nothere.txt\r\n");
    }

    TempDir disk{L"disk"};
};

TEST_F(KickoffCheckDiskTest, ChecksEveryGameBelowInOneRun)
{
    MakeDisk();
    UnixFolderLink loop(disk / L"Games\\Loop", disk.path());
    const CheckRun run = RunCheck({disk.path()});
    EXPECT_EQ(run.exitCode, 2u) << run.output;  // the worst of the games
    const std::string root = Narrow(disk.path());
    // One line per game in the disk's order, then the findings of those that have any.
    for (const std::string& line :
         {root + "Games\\Broken\\: 1 task, 1 error, 0 warnings: errors\r\n",
          root + "Games\\Clean\\: 1 task, 0 errors, 0 warnings: clean\r\n",
          root + "Games\\Typo\\: 1 task, 0 errors, 1 warning: warnings\r\n",
          root + "Games\\Unreadable\\: configuration not readable: 0 tasks, 1 error, 0 warnings: errors\r\n",
          root + "Racing\\Cars\\Fast\\: 1 task, 0 errors, 0 warnings: clean\r\n",
          "\r\n== " + root + "Games\\Broken\\ ==\r\n\r\n[file_1]\r\n  error: src: file_1 File Not Exist: " + root +
              "Games\\Broken\\nothere.txt\r\n",
          "\r\n== " + root + "Games\\Typo\\ ==\r\n\r\n[msg_1]\r\n  warning: titel: No msg task reads this key: did you mean "
                             "title?\r\n",
          "\r\n== " + root + "Games\\Unreadable\\ ==\r\n\r\n(file)\r\n  error: The configuration file cannot be read, "
                             "Error=267: the launcher runs no task\r\n",
          std::string("\r\n5 games: 2 clean, 1 with warnings, 1 with errors, 1 unreadable\r\n")}) {
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
    EXPECT_LT(run.output.find("Games\\Broken\\:"), run.output.find("Racing\\Cars\\Fast\\:")) << run.output;
    EXPECT_LT(run.output.find("Racing\\Cars\\Fast\\:"), run.output.find("== ")) << run.output;
    // Not looked for: a game inside a game's folder, one too deep, the way back through the link.
    EXPECT_EQ(run.output.find("Inner"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("TooDeep"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Loop"), std::string::npos) << run.output;
}

TEST_F(KickoffCheckDiskTest, JsonHasEveryGameWithItsFolder)
{
    MakeDisk();
    const CheckRun run = RunCheck({L"--json", disk.path()});
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    Json::Value root;
    ASSERT_TRUE(ParseJsonOutput(run, root));
    EXPECT_EQ(root["folder"].asString(), Narrow(disk.path()));
    EXPECT_EQ(root["exitCode"].asInt(), 2);
    const Json::Value& summary = root["summary"];
    EXPECT_EQ(summary["games"].asInt(), 5);
    EXPECT_EQ(summary["clean"].asInt(), 2);
    EXPECT_EQ(summary["withWarnings"].asInt(), 1);
    EXPECT_EQ(summary["withErrors"].asInt(), 1);
    EXPECT_EQ(summary["unreadable"].asInt(), 1);
    const Json::Value& games = root["games"];
    ASSERT_EQ(games.size(), 5u);
    const char* folders[] = {"Games\\Broken\\", "Games\\Clean\\", "Games\\Typo\\", "Games\\Unreadable\\",
                             "Racing\\Cars\\Fast\\"};
    for (Json::ArrayIndex i = 0; i < games.size(); ++i) {
        const Json::Value& game = games[i];
        EXPECT_EQ(game["folder"].asString(), Narrow(disk.path()) + folders[i]);
        // Each game as a single game's check gives it.
        EXPECT_EQ(game.getMemberNames(), (std::vector<std::string>{"config", "errors", "exitCode", "findings",
                                                                   "folder", "tasks", "warnings"}));
        EXPECT_EQ(game["config"].asString(), game["folder"].asString() + "gamepatch\\gconfig.ini");
    }
    EXPECT_EQ(games[0]["errors"].asInt(), 1);
    EXPECT_EQ(games[2]["warnings"].asInt(), 1);
}

}  // namespace

namespace {

// --diff: each document edit against a fixture, exactly as the run would leave the file, and
// nothing of the game written.
class KickoffCheckDiffTest : public KickoffCheckTest {};

TEST_F(KickoffCheckDiffTest, ShowsEachEditAsADiffAndWritesNothing)
{
    const std::string ini = "[Video]\r\nWidth=800\r\nHeight=600\r\n";
    const std::string json = "{\"net\": {\"port\": 1}}\n";
    const std::string xml = "<config>\n  <title>Old</title>\n  <x a=\"1\"/>\n</config>\n";
    const std::string broken = "<config><a></b></config>";
    WriteBytes(game / L"gamepatch\\game.ini", ini);
    WriteBytes(game / L"gamepatch\\s.json", json);
    WriteBytes(game / L"gamepatch\\c.xml", xml);
    WriteBytes(game / L"gamepatch\\broken.xml", broken);
    WriteConfig(L"[ini_1]\r\nsrc=gamepatch\\game.ini\r\nskv1=Video$Width=1920\r\nskv2=Net$Port=7\r\n"
                L"[json_2]\r\nsrc=gamepatch\\s.json\r\nnet.port=8080\r\n"
                L"[xml_3]\r\nsrc=gamepatch\\c.xml\r\nconfig/title=New\r\n"
                L"[xml_4]\r\nsrc=gamepatch\\broken.xml\r\nconfig@a=1\r\n"
                L"[json_5]\r\nsrc=gamepatch\\s.json\r\nnet.missing=1\r\n"
                L"[file_6]\r\nsrc=gamepatch\\c.xml\r\ndst=later.xml\r\n"
                L"[xml_7]\r\nsrc=later.xml\r\nconfig/title=Later\r\n");
    const CheckRun run = RunCheck({L"--diff", game.path()});
    EXPECT_EQ(run.exitCode, 2u) << run.output;  // xml_4 and xml_7 are not written
    const std::string root = Narrow(game.path()) + "gamepatch\\";
    for (const std::string& piece :
         {"[ini_1] " + root + "game.ini\r\n--- " + root + "game.ini\t(now)\n+++ " + root +
              "game.ini\t(after ini_1)\n@@ -1,3 +1,5 @@\n [Video]\r\n-Width=800\r\n+Width=1920\r\n Height=600\r\n"
              "+[Net]\r\n+Port=7\r\n",
          "[json_2] " + root + "s.json\r\n--- " + root + "s.json\t(now)\n+++ " + root +
              "s.json\t(after json_2)\n@@ -1 +1,5 @@\n-{\"net\": {\"port\": 1}}\n+{\n+   \"net\" : {\n"
              "+      \"port\" : 8080\n+   }\n+}\n",
          "[xml_3] " + root + "c.xml\r\n--- " + root + "c.xml\t(now)\n+++ " + root +
              "c.xml\t(after xml_3)\n@@ -1,4 +1,4 @@\n <config>\n-  <title>Old</title>\n+  <title>New</title>\n"
              "   <x a=\"1\"/>\n </config>\n",
          "[xml_4] " + root + "broken.xml: the run leaves the document as it is\r\n",
          "[json_5] " + root + "s.json: no change\r\n",
          "[xml_7] " + Narrow(game.path()) + "later.xml: not there now (an earlier task makes it): the edit cannot "
                                             "be shown before\r\n"}) {
        EXPECT_NE(run.output.find(piece), std::string::npos) << piece << "\n---\n" << run.output;
    }
    EXPECT_NE(run.output.find("LoadXml Refused"), std::string::npos) << run.output;
    // Nothing written: not the documents, not a copy, not a log.
    EXPECT_EQ(ReadBytes(game / L"gamepatch\\game.ini"), ini);
    EXPECT_EQ(ReadBytes(game / L"gamepatch\\s.json"), json);
    EXPECT_EQ(ReadBytes(game / L"gamepatch\\c.xml"), xml);
    EXPECT_EQ(ReadBytes(game / L"gamepatch\\broken.xml"), broken);
    EXPECT_FALSE(FileExists(game / L"later.xml"));
}

TEST_F(KickoffCheckDiffTest, JsonHasEachDocumentWithItsDiff)
{
    WriteBytes(game / L"gamepatch\\c.xml", "<a x=\"1\"/>");
    WriteConfig(L"[xml_1]\r\nsrc=gamepatch\\c.xml\r\na@x=2\r\n[xml_2]\r\nsrc=gamepatch\\none.xml\r\na@x=2\r\n");
    const CheckRun run = RunCheck({L"--diff", L"--json", game.path()});
    EXPECT_EQ(run.exitCode, 2u) << run.output;
    Json::Value root;
    ASSERT_TRUE(ParseJsonOutput(run, root));
    const Json::Value& documents = root["documents"];
    ASSERT_EQ(documents.size(), 2u) << run.output;
    EXPECT_EQ(documents[0]["section"].asString(), "xml_1");
    EXPECT_TRUE(documents[0]["written"].asBool());
    EXPECT_NE(documents[0]["diff"].asString().find("-<a x=\"1\"/>\n\\ No newline at end of file\n+<a x=\"2\"/>"),
              std::string::npos)
        << documents[0]["diff"].asString();
    EXPECT_FALSE(documents[1]["written"].asBool());
    EXPECT_EQ(documents[1]["diff"].asString(), "");
    bool missingSaid = false;
    for (const Json::Value& finding : documents[1]["findings"]) {
        missingSaid = missingSaid || finding["message"].asString().find("xml_2 File Not Exist") == 0;
    }
    EXPECT_TRUE(missingSaid) << run.output;
}

// ---- what the checker loads ----

// Runs KickoffCheck.exe on `folder` with its output going into a pipe of the smallest buffer
// that nobody reads until the program has begun to write: a write that does not fit waits for
// the reader, so the program waits there, its check done, with everything the check needed
// loaded. The modules it has then, in lower case; `output` receives what it wrote.
std::vector<std::wstring> ModulesOnceChecked(const std::wstring& folder, std::string& output)
{
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    kickoff::UniqueHandle readEnd;
    kickoff::UniqueHandle writeEnd;
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (!CreatePipe(&reading, &writing, &inherit, 1)) {
        ADD_FAILURE() << "no pipe: " << GetLastError();
        return {};
    }
    readEnd.reset(reading);
    writeEnd.reset(writing);
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = writeEnd.get();
    std::wstring commandLine = Quoted(ProgramDir() + L"KickoffCheck.exe") + L" " + Quoted(folder);
    kickoff::UniqueProcessInfo started;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, started.put())) {
        ADD_FAILURE() << "KickoffCheck.exe did not start: " << GetLastError();
        return {};
    }
    writeEnd.reset();
    // The check's output begins once the check is done; one bound on the whole wait.
    const ULONGLONG deadline = GetTickCount64() + 60000;
    DWORD available = 0;
    while (GetTickCount64() < deadline && WaitForSingleObject(started.process(), 0) == WAIT_TIMEOUT &&
           PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr) && available == 0) {
        Sleep(20);
    }
    std::vector<std::wstring> modules = ProcessModules(started.processId());
    // The rest of the output, read while there is some, until the program has ended.
    char buffer[4096];
    while (GetTickCount64() < deadline) {
        available = 0;
        if (!PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr)) {
            break;  // the program's end of the pipe is closed and everything was read
        }
        DWORD read = 0;
        if (available > 0 && ReadFile(readEnd.get(), buffer, sizeof(buffer), &read, nullptr)) {
            output.append(buffer, read);
        } else if (WaitForSingleObject(started.process(), 10) == WAIT_OBJECT_0) {
            break;
        }
    }
    EXPECT_EQ(WaitForSingleObject(started.process(), 0), WAIT_OBJECT_0) << "KickoffCheck.exe did not end";
    if (WaitForSingleObject(started.process(), 0) != WAIT_OBJECT_0) {
        TerminateProcess(started.process(), 1);
    }
    return modules;
}

struct LoadCase {
    const char* name;
    std::wstring config;
    const char* summary;                    // the output's last line begins so
    std::vector<const wchar_t*> loaded;     // the check needs these
    std::vector<const wchar_t*> notLoaded;  // and not these
};
KICKOFF_CASE_NAME(LoadCase, name)

class KickoffCheckLoadTest : public KickoffCheckTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(KickoffCheckLoadTest, LoadsWhatTheGamesConfigurationNeedsAndNeverTheReportsLibraries)
{
    const LoadCase& c = GetParam();
    WriteBytes(game / L"gamepatch\\Res.dat", BuildZip(DemoSkinEntries()));
    WriteBytes(game / L"tool.exe", "MZ");
    WriteConfig(c.config);
    std::string output;
    // Without its trailing backslash, which would escape the closing quote.
    const std::wstring folder = game.path().substr(0, game.path().size() - 1);
    const std::vector<std::wstring> modules = ModulesOnceChecked(folder, output);
    ASSERT_NE(std::find(modules.begin(), modules.end(), L"kernel32.dll"), modules.end()) << "no module list";
    ASSERT_NE(output.find(c.summary), std::string::npos) << output;
    for (const wchar_t* library : c.loaded) {
        EXPECT_NE(std::find(modules.begin(), modules.end(), library), modules.end()) << Narrow(library) << output;
    }
    for (const wchar_t* library : c.notLoaded) {
        EXPECT_EQ(std::find(modules.begin(), modules.end(), library), modules.end()) << Narrow(library) << output;
    }
}

// Every game here asks for the report: its settings are read from the registry, never sent.
INSTANTIATE_TEST_SUITE_P(
    Games, KickoffCheckLoadTest,
    testing::Values(
        LoadCase{"WithoutDialog",
                 L"[main]\r\ngid=5\r\nClickReport=1\r\n[run_1]\r\nexe=tool.exe\r\n[shell_2]\r\nrun=echo x\r\n"
                 L"[wait_3]\r\ntime=5\r\n",
                 "3 tasks, ",
                 {},
                 {L"gdiplus.dll", L"gdi32.dll", L"wininet.dll", L"ws2_32.dll", L"iphlpapi.dll", L"bcrypt.dll", L"ole32.dll",
                  L"user32.dll"}},
        // The skin's plain PNGs are decoded and checked without GDI+, and without the bitmaps
        // only a dialog draws (no error: every image of the skin was read).
        LoadCase{"WithDialog",
                 L"[main]\r\ngid=5\r\nClickReport=1\r\n[dlg_1]\r\nbtnCount=1\r\nbtn1Exe=tool.exe\r\n",
                 "1 task, 0 errors",
                 {},
                 {L"gdiplus.dll", L"gdi32.dll", L"user32.dll", L"wininet.dll", L"ws2_32.dll", L"iphlpapi.dll", L"bcrypt.dll"}}));

}  // namespace
