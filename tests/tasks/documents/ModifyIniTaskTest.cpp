/*
 * Runs ModifyIniTask on real ini files in the fixture's folder and judges it by what the file
 * holds afterwards and by the exact lines logged. Run builds the task from "section$key=value"
 * entries, and ReadIni asks the Windows profile functions for the outcome, so a test sees what a
 * program using them would see. Raw byte comparison takes over where the file must come back
 * untouched. The last suite repeats one pair of edits over ANSI, UTF-8 and both UTF-16 byte
 * orders. Tests that need a specially mounted drive skip themselves without it.
 */
#include "tasks/documents/ModifyIniTask.h"

#include "CaseNames.h"
#include "DocumentTaskTest.h"
#include "LaunchArguments.h"
#include "app/TaskFactory.h"
#include "base/TextEncoding.h"

using namespace kickoff;
using namespace kickoff::test;

namespace {

// The default "<absent>" tells a missing key from one with an empty value; with an empty default
// both would read as "". The buffer takes 511 characters and the terminator, so a longer value
// comes back cut.
std::wstring ReadIni(const std::wstring& path, const wchar_t* section, const wchar_t* key)
{
    wchar_t value[512] = {};
    GetPrivateProfileStringW(section, key, L"<absent>", value, 512, path.c_str());
    return value;
}

class ModifyIniTaskTest : public DocumentTaskTest {
protected:
    // An empty src stands for the fixture's ini, so a task with an empty path cannot be built
    // through here. Next::Go is expected after failed edits too: failures show in the log, not in
    // the returned step.
    void Run(std::vector<std::wstring> edits, const std::wstring& src = {})
    {
        ModifyIniTask task(1, L"ini_1", {src.empty() ? ini : src, std::move(edits), {}}, ProgramGame());
        EXPECT_EQ(task.Run(), Next::Go);
    }

    std::wstring ini = dir / L"game.ini";
};

TEST_F(ModifyIniTaskTest, NoEditsWritesAndLogsNothing)
{
    WriteBytes(ini, "[Video]\r\nWidth=800\r\n");
    Run({});
    EXPECT_EQ(ReadBytes(ini), "[Video]\r\nWidth=800\r\n");
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(ModifyIniTaskTest, EntriesSplitAtFirstDollarAndFirstEqualsAfterIt)
{
    // A UTF-16 file takes any text; an ANSI one only what its code page holds.
    WriteUtf16(ini, L"[Video]\r\nWidth=800\r\n");
    // "a$b$c=1" gives section a, key "b$c", value 1, since only the first dollar splits. An empty
    // section, no dollar at all, or no equals sign after the dollar makes an entry unknown; an
    // empty value is written. Unknown entries neither stop the later ones nor turn the summary
    // into a failure.
    Run({L"Video$Width=1024", L"a$b=c=d", L"a$b$c=1", L"$x=1", L"plain text", L"a$nothing", L"New$Empty=",
         L"名前$キー=値"});
    EXPECT_EQ(ReadIni(ini, L"Video", L"Width"), L"1024");
    EXPECT_EQ(ReadIni(ini, L"a", L"b"), L"c=d");
    EXPECT_EQ(ReadIni(ini, L"a", L"b$c"), L"1");
    EXPECT_EQ(ReadIni(ini, L"New", L"Empty"), L"");
    EXPECT_EQ(ReadIni(ini, L"名前", L"キー"), L"値");
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{L"[Error] ini_1 Unknown Key: $x=1", L"[Error] ini_1 Unknown Key: plain text",
                                         L"[Error] ini_1 Unknown Key: a$nothing", L"[Info] ini_1 ModifyIni Success"}));
}

TEST_F(ModifyIniTaskTest, SkvKeysAreAppliedInNumberOrderUpTo199)
{
    WriteBytes(ini, "[S]\r\n");
    const std::wstring config = dir / L"gconfig.ini";
    // skv7 stands before skv2 in the file and both write S$k, so "second" survives only if skv2 is
    // applied first. In file order "first" would be left.
    WriteUtf16(config, L"[ini_1]\r\nsrc=" + ini + L"\r\nskv7=S$k=second\r\nskv200=S$late=x\r\nskv2=S$k=first\r\n");
    std::shared_ptr<Task> task = MakeTask(1, kTaskIni, L"ini_1", config, TaskInputs{ProgramGame()});
    ASSERT_NE(task, nullptr);
    (void)task->Run();
    EXPECT_EQ(ReadIni(ini, L"S", L"k"), L"second");
    EXPECT_EQ(ReadIni(ini, L"S", L"late"), L"<absent>");
}

TEST_F(ModifyIniTaskTest, ValuesExpandPathVariables)
{
    const std::wstring folder = AddGame12();
    WriteBytes(ini, "[Paths]\r\n");
    // In "50%...100%" the text between the two percent signs, "...100", is looked up as an
    // environment variable. The lookup fails and is logged, yet the value is written as it stands
    // and the task still reports success.
    Run({L"Paths$Root=[12]", L"Paths$Dir=[12]\\bin", L"Paths$Ratio=50%...100%"});
    EXPECT_EQ(ReadIni(ini, L"Paths", L"Root"), folder);
    EXPECT_EQ(ReadIni(ini, L"Paths", L"Dir"), folder + L"bin");
    EXPECT_EQ(ReadIni(ini, L"Paths", L"Ratio"), L"50%...100%");
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{
                              L"[Error] ReplacePathVariable Get Environment Variable Fail ev=...100, Error=203",
                              L"[Info] ini_1 ModifyIni Success"}));
}

TEST_F(ModifyIniTaskTest, MissingOrUnresolvableFileIsLoggedAndNotCreated)
{
    Run({L"S$k=v"}, dir / L"absent.ini");
    EXPECT_FALSE(FileExists(dir / L"absent.ini"));
    Run({L"S$k=v"}, L"%KICKOFF_NO_SUCH_VARIABLE%\\x.ini");
    const std::vector<std::wstring> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"[Error] ini_1 File Not Exist: " + dir.path() + L"absent.ini");
    EXPECT_EQ(lines[2], L"[Error] ini_1 Get Path Fail : %KICKOFF_NO_SUCH_VARIABLE%\\x.ini");
}

TEST_F(ModifyIniTaskTest, ReadOnlyFileFailsEveryEntry)
{
    if (!FailingDrive::ReadOnlyDriveReady()) {
        GTEST_SKIP() << "drive R: is not a read-only view here (the test prefix mounts it when run as root)";
    }
    FailingDrive writable(L'W');
    WriteBytes(writable.folder() + L"game.ini", "[S]\r\nk=old\r\n");
    // The same file seen through the other drive: substr(2) drops "W:" and "R:" takes its place,
    // so the file can be prepared on W: and edited where writes fail.
    const std::wstring readOnly = L"R:" + writable.folder().substr(2) + L"game.ini";
    Run({L"S$k=new", L"bad entry", L"S$j=1"}, readOnly);

    EXPECT_EQ(ReadBytes(readOnly), "[S]\r\nk=old\r\n");
    const std::vector<std::wstring> lines = LogLines();
    ASSERT_EQ(lines.size(), 4u);
    // rfind with position 0 matches at the start only, which leaves the error number open. The
    // entries after a failed one are still tried, hence a line for each of the three and then the
    // summary.
    EXPECT_EQ(lines[0].rfind(L"[Error] ini_1 ModifyIni Fail:S$k=new, Error=", 0), 0u) << Narrow(lines[0]);
    EXPECT_EQ(lines[1], L"[Error] ini_1 Unknown Key: bad entry");
    EXPECT_EQ(lines[2].rfind(L"[Error] ini_1 ModifyIni Fail:S$j=1, Error=", 0), 0u) << Narrow(lines[2]);
    EXPECT_NE(lines[2], L"[Error] ini_1 ModifyIni Fail:S$j=1, Error=0");
    EXPECT_EQ(lines[3], L"[Info] ini_1 ModifyIni Fail");
}

// This Wine's WritePrivateProfileStringW cuts the file on a full drive and still reports
// success: the task notices the lost keys and puts the original bytes back.
TEST_F(ModifyIniTaskTest, EditThatCutsTheFileOnAFullDriveIsUndone)
{
    if (!FailingDrive::TinyDriveReady()) {
        GTEST_SKIP() << "drive T: is not a tiny filesystem here (the test prefix mounts one when run as root)";
    }
    FailingDrive tiny(L'T');
    std::string original = "[Video]\r\nWidth=800\r\n[Keys]\r\n";
    for (int i = 0; original.size() < 4000; ++i) {
        original += "key" + std::to_string(i) + "=" + std::string(40, 'v') + "\r\n";
    }
    original += "last=kept\r\n";
    const std::wstring path = tiny.PlaceAndFill(L"game.ini", original);
    // Replacing "800" by 3000 digits makes the file 2997 characters longer. The key "last" at the
    // very end of the original would be among the first things a cut loses.
    Run({L"Video$Width=" + std::wstring(3000, L'9')}, path);

    EXPECT_EQ(ReadBytes(path), original);
    const std::vector<std::wstring> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind(L"[Error] ini_1 ModifyIni Check Fail : " + path + L", Key ", 0), 0u) << Narrow(lines[0]);
    EXPECT_EQ(lines[1], L"[Error] ini_1 Restore Original Success : " + path + L", Error=0");
    EXPECT_EQ(lines[2], L"[Info] ini_1 ModifyIni Fail");
}

// The check after the writes reads the file as the profile functions do: comments, blanks,
// quotes, duplicate keys, letter case and an ANSI file's code page do not make a good edit fail.
TEST_F(ModifyIniTaskTest, CheckAcceptsWhatTheProfileFunctionsWrite)
{
    WriteBytes(ini, "; comment = not a key\r\n[Video]\r\n  Width = 800 \r\nwidth=dup\r\nname=\"quoted\"\r\n"
                    "flag\r\n[video]\r\nlater=1\r\n");
    // Section and key match in any letter case, and blanks or quotes around a value may be dropped
    // on reading back without counting as a loss. An empty key is accepted here, whereas an empty
    // section is refused as unknown.
    Run({L"VIDEO$WIDTH=  1024 ", L"Video$name=\"new\"", L"New$Key=游戏", L"Video$=empty key"});
    EXPECT_EQ(ReadIni(ini, L"Video", L"Width"), L"1024");
    EXPECT_EQ(ReadIni(ini, L"New", L"Key"), L"??");  // the ANSI file holds what its code page can
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Info] ini_1 ModifyIni Success"});
}

struct IniEncodingCase {
    const char* name;
    std::string bom;
    bool bigEndian;  // UTF-16 units high byte first
    bool ansi;       // no byte-order mark: the code page
};
KICKOFF_CASE_NAME(IniEncodingCase, name)

class IniEncodingTest : public ModifyIniTaskTest, public testing::WithParamInterface<IniEncodingCase> {
protected:
    // The length of the mark picks the encoding: three bytes mean UTF-8, anything else UTF-16. For
    // big-endian files the two bytes of each unit are swapped after encoding, before the mark is
    // put in front, so the mark itself must already be in file order.
    std::string Encode(const std::wstring& text) const
    {
        if (GetParam().ansi) {
            return WideToAnsi(text);
        }
        if (GetParam().bom.size() == 3) {
            return GetParam().bom + WideToUtf8(text);
        }
        std::string units = Utf16LeFromWide(text);
        if (GetParam().bigEndian) {
            for (std::size_t pos = 0; pos + 1 < units.size(); pos += 2) {
                std::swap(units[pos], units[pos + 1]);
            }
        }
        return GetParam().bom + units;
    }
};

// The check after the writes reads the file in each encoding the profile functions read, so an
// edit in any of them stands; the file keeps its encoding.
TEST_P(IniEncodingTest, EditStandsAndTheFileKeepsItsEncoding)
{
    const std::wstring text = GetParam().ansi ? L"[Video]\r\nWidth=800\r\nName=caf\u00e9\r\n"
                                              : L"[Video]\r\nWidth=800\r\nName=\u6e38\u620f\r\n";
    WriteBytes(ini, Encode(text));
    Run({L"Video$Width=1024", L"Video$Extra=x"});
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Info] ini_1 ModifyIni Success"});
    EXPECT_EQ(ReadIni(ini, L"Video", L"Width"), L"1024");
    EXPECT_EQ(ReadIni(ini, L"Video", L"Name"), GetParam().ansi ? L"caf\u00e9" : L"\u6e38\u620f");
    const std::string bytes = ReadBytes(ini);
    EXPECT_EQ(bytes.substr(0, GetParam().bom.size()), GetParam().bom);
    // Encode puts the mark before whatever it encodes, so it is cut off again before searching the
    // middle of the file.
    EXPECT_NE(bytes.find(Encode(L"Width=1024").substr(GetParam().bom.size())), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniEncodingTest,
                         testing::Values(IniEncodingCase{"Ansi", "", false, true},
                                         IniEncodingCase{"Utf8", "\xEF\xBB\xBF", false, false},
                                         IniEncodingCase{"Utf16Le", "\xFF\xFE", false, false},
                                         IniEncodingCase{"Utf16Be", "\xFE\xFF", true, false}));

}  // namespace
