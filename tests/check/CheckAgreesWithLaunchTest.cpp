// KickoffCheck and Kickoff64 on the same games: generated configurations of every task type
// whose steps log before they act (keys broken and sound, paths that resolve or not, files
// there or not, ids listed or not, a message that stops the run), each checked with
// `KickoffCheck --json` and then run by Kickoff64 on the same seat. The checker's findings
// marked as the launcher's own lines must be exactly the lines the launcher logs, at Error and
// Warning level both ways, and its logged notes must be among the launcher's Info lines.
#include "CafeClient.h"
#include "CheckRuns.h"
#include "KickoffRun.h"
#include "Recorder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace kickoff::test;

namespace {

// One task section of a generated game: its text for id N, and the files it needs.
struct TaskVariant {
    const char* name;
    // Takes the id because the section name carries it, and so do the paths of many variants.
    std::function<std::wstring(int id)> section;
    // Files the variant needs beyond those GenerateGames writes for each id; empty when left out.
    std::vector<std::pair<std::wstring, std::string>> files = {};  // relative path, bytes
};

std::wstring N(int id)
{
    return std::to_wstring(id);
}

// The edits in the variants are aimed at these contents: net.port and Video$Width exist, while
// net.prot, list[5] (the list has two elements) and the element sever do not.
const std::string kJson = "{\"net\": {\"port\": 1}, \"list\": [1, 2]}";
const std::string kXml = "<config><server port=\"1\"/></config>";
const std::string kIni = "[Video]\r\nWidth=800\r\n";

// Every variant works on files of its own id, so that variants of one game do not meet.
const std::vector<TaskVariant>& Variants()
{
    // Built once, on the first call. GenerateGames picks variants by index, so adding, removing or
    // reordering entries changes which games the fixed seed yields.
    static const std::vector<TaskVariant> variants = {
        // file
        {"file_copy", [](int id) { return L"[file_" + N(id) + L"]\r\nsrc=gamepatch\\a.txt\r\ndst=copy" + N(id) + L".txt\r\n"; },
         {{L"gamepatch\\a.txt", "a"}}},
        {"file_copy_without_dst", [](int id) { return L"[file_" + N(id) + L"]\r\nsrc=gamepatch\\a.txt\r\n"; },
         {{L"gamepatch\\a.txt", "a"}}},
        {"file_source_missing",
         [](int id) { return L"[file_" + N(id) + L"]\r\nsrc=gone" + N(id) + L".txt\r\ndst=x.txt\r\n"; }},
        {"file_source_unresolvable",
         [](int id) { return L"[file_" + N(id) + L"]\r\nsrc=%KICKOFF_NOPE_CD%\\x\r\ndst=x.txt\r\n"; }},
        {"file_no_operation", [](int id) { return L"[file_" + N(id) + L"]\r\nsrc=gamepatch\\a.txt\r\nop=9\r\n"; },
         {{L"gamepatch\\a.txt", "a"}}},
        {"file_no_operation_source_missing",
         [](int id) { return L"[file_" + N(id) + L"]\r\nsrc=gone" + N(id) + L".txt\r\nop=9\r\n"; }},
        {"file_delete_missing", [](int id) { return L"[file_" + N(id) + L"]\r\nsrc=gone" + N(id) + L".txt\r\nop=5\r\n"; }},
        {"file_delete",
         [](int id) { return L"[file_" + N(id) + L"]\r\nsrc=gamepatch\\del" + N(id) + L".txt\r\nop=5\r\n"; }},
        {"file_unknown_os", [](int id) { return L"[file_" + N(id) + L"]\r\nsrc=gamepatch\\a.txt\r\nos=7\r\n"; },
         {{L"gamepatch\\a.txt", "a"}}},
        {"file_move_without_src", [](int id) { return L"[file_" + N(id) + L"]\r\ndst=m" + N(id) + L"\r\nop=3\r\n"; }},
        // link
        {"link_unknown_type", [](int id) { return L"[link_" + N(id) + L"]\r\nsrc=a\r\ndst=b\r\ntype=4\r\n"; }},
        {"link_without_dst", [](int id) { return L"[link_" + N(id) + L"]\r\nsrc=gamepatch\\a.txt\r\n"; }},
        {"link_target_missing_dst_unresolvable",
         [](int id) { return L"[link_" + N(id) + L"]\r\nsrc=gone.txt\r\ndst=%KICKOFF_NOPE_CD%\\l" + N(id) + L"\r\n"; }},
        {"link_target_missing", [](int id) { return L"[link_" + N(id) + L"]\r\nsrc=gone.txt\r\ndst=l" + N(id) + L".txt\r\n"; }},
        // reg, assreg
        {"reg_missing", [](int id) { return L"[reg_" + N(id) + L"]\r\nsrc=gamepatch\\none.reg\r\n"; }},
        {"reg_utf8_with_placeholder", [](int id) { return L"[reg_" + N(id) + L"]\r\nsrc=gamepatch\\utf8.reg\r\n"; },
         {{L"gamepatch\\utf8.reg", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\"A\"=\"|gamepath|\"\r\n"}}},
        {"assreg_unknown_game", [](int id) { return L"[assreg_" + N(id) + L"]\r\nass_gids=987654, x\r\n"; }},
        // ini
        {"ini_missing_with_bad_entry", [](int id) { return L"[ini_" + N(id) + L"]\r\nsrc=none.ini\r\nskv1=nodollar\r\n"; }},
        {"ini_bad_and_good_entry",
         [](int id) {
             // The first entry has no $ between section and key, the second is well formed, so one
             // run shows both what is logged for a bad entry and what happens to the entry after
             // it.
             return L"[ini_" + N(id) + L"]\r\nsrc=gamepatch\\g" + N(id) + L".ini\r\nskv1=Video Width\r\nskv2=Video$Width=1024\r\n";
         }},
        {"ini_value_unresolvable",
         [](int id) { return L"[ini_" + N(id) + L"]\r\nsrc=gamepatch\\g" + N(id) + L".ini\r\nskv1=Video$Path=%KICKOFF_NOPE_CD%\r\n"; }},
        // json
        {"json_path_reaches_nothing",
         [](int id) { return L"[json_" + N(id) + L"]\r\nsrc=gamepatch\\s" + N(id) + L".json\r\nnet.prot=2\r\nnet.port=3\r\n"; }},
        {"json_missing", [](int id) { return L"[json_" + N(id) + L"]\r\nsrc=none.json\r\nnet.port=2\r\n"; }},
        {"json_not_parsed", [](int id) { return L"[json_" + N(id) + L"]\r\nsrc=gamepatch\\bad" + N(id) + L".json\r\na=1\r\n"; }},
        {"json_index_past_the_end",
         [](int id) { return L"[json_" + N(id) + L"]\r\nsrc=gamepatch\\s" + N(id) + L".json\r\nlist[5]=1\r\n"; }},
        // xml
        {"xml_path_reaches_nothing",
         [](int id) { return L"[xml_" + N(id) + L"]\r\nsrc=gamepatch\\c" + N(id) + L".xml\r\nconfig/sever@port=2\r\n"; }},
        {"xml_missing", [](int id) { return L"[xml_" + N(id) + L"]\r\nsrc=none.xml\r\nr@a=1\r\n"; }},
        {"xml_edit", [](int id) { return L"[xml_" + N(id) + L"]\r\nsrc=gamepatch\\c" + N(id) + L".xml\r\nconfig/server@port=2\r\n"; }},
        // run, url, shell, wait, msg, dlg
        {"run_missing", [](int id) { return L"[run_" + N(id) + L"]\r\nexe=bin\\game.exe\r\n"; }},
        {"run_recorder", [](int id) { return L"[run_" + N(id) + L"]\r\nexe=gamepatch\\tool.exe\r\nwait_process_exit=1\r\n"; }},
        {"url_missing", [](int id) { return L"[url_" + N(id) + L"]\r\nexe=$CSIDL_NOSUCH$\\a.exe\r\n"; }},
        {"shell_exit", [](int id) { return L"[shell_" + N(id) + L"]\r\nrun=exit\r\n"; }},
        {"wait_none", [](int id) { return L"[wait_" + N(id) + L"]\r\ntime=0\r\n"; }},
        {"msg_goes_on", [](int id) { return L"[msg_" + N(id) + L"]\r\ntitle=t\r\ntxt=x\r\ncontinue=1\r\n"; }},
        {"msg_stops", [](int id) { return L"[msg_" + N(id) + L"]\r\ntitle=t\r\ntxt=x\r\n"; }},
        {"dlg_button_missing", [](int id) { return L"[dlg_" + N(id) + L"]\r\nbtnCount=1\r\nbtn1Exe=nothere.exe\r\n"; }},
        {"unknown_type", [](int id) { return L"[runx_" + N(id) + L"]\r\nexe=a.exe\r\n"; }},
    };
    return variants;
}

// A generated game: its configuration and what it names.
struct GeneratedGame {
    // The game's number followed by the names of its variants, as in game3_wait_none_msg_stops and
    // so on. PrintTo shows it whole; the test name keeps only the part before the first
    // underscore.
    std::string name;
    std::wstring config;
    // May name a path twice when two tasks draw variants that need the same file. The bytes are
    // the same in that case, so the second write changes nothing.
    std::vector<std::pair<std::wstring, std::string>> files;
};

// Games of 4 to 6 tasks drawn with a fixed seed, so every run checks the same games; some list
// an id that has no section.
std::vector<GeneratedGame> GenerateGames(std::size_t count)
{
    std::uint32_t state = 20261216;
    // A linear congruential generator: unsigned arithmetic wraps modulo 2^32, which makes the
    // sequence the same on each run. The low bits of such a generator repeat after short periods,
    // so the result is taken from the state shifted right by 8. below must not be 0.
    const auto next = [&state](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    const std::vector<TaskVariant>& variants = Variants();
    std::vector<GeneratedGame> games;
    for (std::size_t g = 0; g < count; ++g) {
        GeneratedGame game;
        game.name = "game" + std::to_string(g);
        // next(3) gives 0, 1 or 2, hence 4 to 6 tasks.
        const int tasks = 4 + static_cast<int>(next(3));
        std::wstring sections;
        std::wstring idList;
        for (int id = 1; id <= tasks; ++id) {
            // Drawn with replacement: one game may hold the same variant twice, under different
            // ids.
            const TaskVariant& variant = variants[next(static_cast<std::uint32_t>(variants.size()))];
            game.name += std::string("_") + variant.name;
            sections += variant.section(id);
            game.files.insert(game.files.end(), variant.files.begin(), variant.files.end());
            idList += (id == 1 ? L"" : L",") + N(id);
        }
        // Each variant's own files, for its id.
        for (int id = 1; id <= tasks; ++id) {
            // Written for each id whether or not its task drew a variant that uses them, which
            // keeps the drawing free of bookkeeping. The trailing x after the object in the bad
            // document is what stops it from parsing.
            game.files.push_back({L"gamepatch\\del" + N(id) + L".txt", "d"});
            game.files.push_back({L"gamepatch\\g" + N(id) + L".ini", kIni});
            game.files.push_back({L"gamepatch\\s" + N(id) + L".json", kJson});
            game.files.push_back({L"gamepatch\\bad" + N(id) + L".json", "{\"a\": 1} x"});
            game.files.push_back({L"gamepatch\\c" + N(id) + L".xml", kXml});
        }
        // One draw in three lists the ids. With four tasks the line is idlist=1,2,3,4,99, where 99
        // has no section and must be reported by both programs; otherwise the game has no idlist
        // at all. The draw is made for each game, so the sequence moves on the same way in both
        // cases.
        const bool listed = next(3) == 0;
        game.config = L"[main]\r\nwrite_log=1\r\n" + (listed ? L"idlist=" + idList + L",99\r\n" : std::wstring()) + sections;
        games.push_back(std::move(game));
    }
    return games;
}

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the object's
// raw bytes.
void PrintTo(const GeneratedGame& game, std::ostream* out)
{
    *out << game.name;
}

class CheckAgreesWithLaunchTest : public testing::TestWithParam<GeneratedGame> {
protected:
    // Runs once before the first game, so that all games of the suite share one client and its
    // menu process.
    static void SetUpTestSuite()
    {
        client = new CafeClient();
        client->StartMenuProcess(L"seatmenu64.exe");
    }
    static void TearDownTestSuite()
    {
        delete client;
        client = nullptr;
    }

    static CafeClient* client;
};

// A static data member that is not inline needs this definition outside the class, or the program
// does not link.
CafeClient* CheckAgreesWithLaunchTest::client = nullptr;

using Line = std::pair<std::string, std::wstring>;  // severity ("error", "warning", "note"), text

// The first call asks for the length and the second fills the string. The size is passed instead
// of -1, so no terminator is counted or written. Empty text gives 0 characters and therefore an
// empty string.
std::wstring Widen(const std::string& text)
{
    const int chars = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), chars);
    return wide;
}

std::wstring Join(const std::vector<std::wstring>& lines)
{
    std::wstring text;
    for (const std::wstring& line : lines) {
        text += line + L"\n";
    }
    return text;
}

std::string Describe(const std::vector<Line>& lines)
{
    std::string text;
    for (const auto& [severity, message] : lines) {
        text += "  " + severity + ": " + Narrow(message) + "\n";
    }
    return text;
}

TEST_P(CheckAgreesWithLaunchTest, FindingsMarkedLoggedAreTheLaunchersLines)
{
    const GeneratedGame& generated = GetParam();
    kickoff::test::GameFolder game;
    // The folder has to be complete before either program sees it: the files, then the recorder
    // under the name that the run_recorder variant starts, then the configuration.
    for (const auto& [relative, bytes] : generated.files) {
        WriteBytes(game.dir() + relative, bytes);
    }
    PlaceRecorder(game.dir() + L"gamepatch", L"tool.exe");
    game.WriteConfig(generated.config);

    // The checker must go first. The launcher copies, deletes and edits files, so a check after it
    // would look at another folder: a del1.txt already deleted, for example, would be reported as
    // a missing source.
    const CheckRun check = RunCheck({L"--json", game.dir()});
    Json::Value root;
    ASSERT_TRUE(ParseJsonOutput(check, root));

    RunOptions options;
    options.timeout = std::chrono::milliseconds(60000);
    const RunResult run = RunProgram(game.exePath(), options);
    ASSERT_TRUE(run.started);
    // A run that was cut short leaves a partial log, and comparing against it would blame the
    // checker for lines the launcher never came to.
    ASSERT_FALSE(run.timedOut);
    const LogContents log = game.ReadLog();
    // The generated configuration sets write_log=1, so a log is expected even when no task fails.
    ASSERT_TRUE(log.exists);

    // The launcher's Error and Warning lines, and its Info lines.
    std::vector<Line> launcherFaults;
    std::vector<std::wstring> launcherNotes;
    for (const std::wstring& line : log.lines) {
        // The first pair is spelled out so that the type of the list can be deduced. Debug lines
        // are gathered with the Info lines, as both can only match notes.
        for (const auto& [tag, severity] : {std::pair<std::wstring, std::string>{L"[Error] ", "error"},
                                            {L"[Warning] ", "warning"}, {L"[Info] ", "note"}, {L"[Debug] ", "note"}}) {
            // rfind from position 0 matches only at the start of the line. A line such as "[Error]
            // Unknown Task Type: runx_2" becomes the pair error and "Unknown Task Type: runx_2"; a
            // line with none of the four tags is passed over.
            if (line.rfind(tag, 0) == 0) {
                if (severity == "note") {
                    launcherNotes.push_back(line.substr(tag.size()));
                } else {
                    launcherFaults.emplace_back(severity, line.substr(tag.size()));
                }
            }
        }
    }
    std::vector<Line> checkerFaults;
    for (const Json::Value& finding : root["findings"]) {
        // Findings in the checker's own words have no counterpart in the log and are not compared.
        if (!finding["logged"].asBool()) {
            continue;
        }
        const std::string severity = finding["severity"].asString();
        const std::wstring message = Widen(finding["message"].asString());
        if (severity == "note") {
            // Notes are compared one way only: the launcher may log more notes than the checker
            // foretells, but a note marked as logged has to be there word for word.
            EXPECT_NE(std::find(launcherNotes.begin(), launcherNotes.end(), message), launcherNotes.end())
                << "a logged note the launcher does not write: " << Narrow(message) << "\nlog:\n"
                << Narrow(Join(log.lines));
        } else {
            checkerFaults.emplace_back(severity, message);
        }
    }
    // Sorting takes the order out of the comparison but keeps duplicates, so a line logged twice
    // must also be found twice.
    std::sort(launcherFaults.begin(), launcherFaults.end());
    std::sort(checkerFaults.begin(), checkerFaults.end());
    EXPECT_EQ(checkerFaults, launcherFaults) << "checker:\n"
                                             << Describe(checkerFaults) << "launcher:\n"
                                             << Describe(launcherFaults) << "config:\n"
                                             << Narrow(generated.config);
}

// The games are generated while the tests are being registered, before any of them runs. Names are
// cut to game0 up to game23, which are unique as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Generated, CheckAgreesWithLaunchTest, testing::ValuesIn(GenerateGames(24)),
                         [](const testing::TestParamInfo<GeneratedGame>& info) {
                             return info.param.name.substr(0, info.param.name.find('_'));
                         });

}  // namespace
