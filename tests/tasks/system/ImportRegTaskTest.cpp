// The reg task: a registry file imported by the system's Regedit.exe, directly or through its
// "_rg64" copy with the placeholders filled in; the values read back in the 64-bit view, which
// the 64-bit Regedit.exe writes.
#include "tasks/system/ImportRegTask.h"

#include "CafeClient.h"
#include "CaseNames.h"
#include "GameDisks.h"
#include "LaunchArguments.h"
#include "LoggedTest.h"
#include "RegistryKeys.h"
#include "StartedPrograms.h"
#include "base/LaunchContext.h"
#include "base/TextEncoding.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace kickoff;
using namespace kickoff::test;

namespace {

std::wstring Slashed(std::wstring text)
{
    std::replace(text.begin(), text.end(), L'\\', L'/');
    return text;
}

// The launcher's folder without its trailing backslash: what |gamepath| stands for.
std::wstring LauncherFolder()
{
    return ProgramGame().Root().substr(0, ProgramGame().Root().size() - 1);
}

class ImportRegTaskTest : public LoggedTest {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(WaitForChildProcesses(GetCurrentProcessId(), L"regedit.exe"));
        LoggedTest::TearDown();
    }

    // Runs the task and waits for the Regedit.exe it started.
    void Run(ImportRegTask::Settings settings, GameFolder game = ProgramGame())
    {
        ImportRegTask task(1, L"reg_1", std::move(settings), std::move(game));
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(task.Run(), Next::Go);
        EXPECT_TRUE(WaitForChildProcesses(GetCurrentProcessId(), L"regedit.exe"));
    }

    // A registry file as Regedit exports one: UTF-16LE with a byte-order mark.
    std::wstring WriteRegFile(const std::wstring& name, const std::wstring& body)
    {
        const std::wstring path = dir / name;
        WriteUtf16(path, L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" + key.path() + L"]\r\n" +
                             body);
        return path;
    }

    std::optional<std::wstring> Value(const wchar_t* name, REGSAM view = KEY_WOW64_64KEY)
    {
        return ReadStringValue(HKEY_LOCAL_MACHINE, key.path(), name, view);
    }

    ScopedTestKey key{L"reg"};
};

TEST_F(ImportRegTaskTest, FileWithoutPlaceholdersIsImportedAsItIs)
{
    const std::wstring file = WriteRegFile(L"patch.reg", L"\"Plain\"=\"C:\\\\Games\\\\x\"\r\n");
    Run({.src = file, .delimiter = L'\\'});

    EXPECT_EQ(Value(L"Plain"), L"C:\\Games\\x");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key.path(), KEY_WOW64_32KEY));
    EXPECT_FALSE(FileExists(dir / L"patch_rg64.reg"));
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] reg_1 ImportReg Success, Error=0: " + file}));
}

struct DelimiterCase {
    const char* name;
    wchar_t delimiter;
    std::wstring folder;  // |gamepath| alone, which gets a separator at its end
    std::wstring exe;     // |gamepath|\\game.exe
};
KICKOFF_CASE_NAME(DelimiterCase, name)

class ImportRegDelimiterTest : public ImportRegTaskTest, public testing::WithParamInterface<DelimiterCase> {};

TEST_P(ImportRegDelimiterTest, CopyHoldsTheLaunchersFolderInTheDelimitersStyle)
{
    const DelimiterCase& c = GetParam();
    const std::wstring file = WriteRegFile(L"game.patch.reg", L"\"Folder\"=\"|gamepath|\"\r\n"
                                                              L"\"Exe\"=\"|gamepath|\\\\game.exe\"\r\n"
                                                              L"\"Other\"=\"x\"\r\n");
    Run({.src = file, .delimiter = c.delimiter});

    const std::wstring copy = dir / L"game.patch_rg64.reg";
    EXPECT_TRUE(FileExists(copy));
    EXPECT_EQ(Value(L"Folder"), c.folder);
    EXPECT_EQ(Value(L"Exe"), c.exe);
    EXPECT_EQ(Value(L"Other"), L"x");
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] reg_1 ImportReg Success, Error=0: " + copy}));
}

INSTANTIATE_TEST_SUITE_P(
    Delimiters, ImportRegDelimiterTest,
    testing::Values(DelimiterCase{"Backslash", L'\\', LauncherFolder() + L"\\", LauncherFolder() + L"\\game.exe"},
                    DelimiterCase{"Slash", L'/', Slashed(LauncherFolder()) + L"/",
                                  Slashed(LauncherFolder()) + L"\\game.exe"}));

TEST_F(ImportRegTaskTest, GameIdTokenGetsThatGamesFolder)
{
    CafeClient client;
    GameCopies copies;
    const std::wstring gameFolder = RegisterGame(client, copies, 12, L'D');
    // A token at a line's start is no placeholder: that line stays as written.
    const std::wstring file =
        WriteRegFile(L"ids.reg", L"\"Game\"=\"[12]\"\r\n\"Exe\"=\"[12]\\\\bin\\\\g.exe\"\r\n\"Unknown\"=\"[99]\"\r\n");
    Run({.src = file, .delimiter = L'\\'});

    EXPECT_EQ(Value(L"Game"), gameFolder);
    EXPECT_EQ(Value(L"Exe"), gameFolder + L"bin\\g.exe");
    EXPECT_EQ(Value(L"Unknown"), L"[99]");
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{L"[Info] reg_1 ImportReg Success, Error=0: " + dir / L"ids_rg64.reg"}));
}

// Registry files as operators have them, filled in and imported, or refused with nothing
// imported when their placeholders cannot be filled in as the file needs.
enum class RegForm { Export, Regedit4, Utf8 };

struct FillCase {
    const char* name;
    RegForm form;  // Export: the 5.00 export in UTF-16LE; Regedit4: REGEDIT4 in code page 1252
    std::wstring body;  // the value lines below the test key's line
    // The launched game's folder: the test program's, or a folder of this name in the test's.
    std::wstring launcherFolder;
    // The café client's record of game 7301; "<copy>" for a copy of the game on D:.
    std::wstring record;
    // The values read back; "<launcher>" stands for the launched game's folder (with its
    // backslash), "<copy>" for game 7301's.
    std::vector<std::pair<std::wstring, std::wstring>> values;
    // Empty: the copy is imported. Else the Error line after "reg_1 FillReg Fail, ", with
    // "<file>" for the registry file; nothing is imported.
    std::wstring error;
    bool copyIsAFolder = false;
};
KICKOFF_CASE_NAME(FillCase, name)

class RegFileFillTest : public ImportRegTaskTest, public testing::WithParamInterface<FillCase> {};

// The text with each token replaced by its value.
std::wstring Substituted(std::wstring text, const std::vector<std::pair<std::wstring, std::wstring>>& tokens)
{
    for (const auto& [token, value] : tokens) {
        for (std::size_t pos = text.find(token); pos != std::wstring::npos; pos = text.find(token, pos + value.size())) {
            text.replace(pos, token.size(), value);
        }
    }
    return text;
}

TEST_P(RegFileFillTest, FilledInAndImportedOrNothingImported)
{
    const FillCase& c = GetParam();
    CafeClient client;
    GameCopies copies;
    std::wstring copy;
    if (c.record == L"<copy>") {
        copy = RegisterGame(client, copies, 7301, L'D');
    } else if (!c.record.empty()) {
        client.SetGameRecord(7301, c.record);
    }
    GameFolder launched = ProgramGame();
    if (!c.launcherFolder.empty()) {
        ASSERT_TRUE(CreateDirectoryW((dir / c.launcherFolder).c_str(), nullptr));
        launched = GameFolder(dir / c.launcherFolder);
    }
    const std::wstring keyLine = L"[HKEY_LOCAL_MACHINE\\" + key.path() + L"]\r\n";
    const std::wstring file = dir / L"patch.reg";
    const std::wstring copyFile = dir / L"patch_rg64.reg";
    switch (c.form) {
    case RegForm::Export: WriteUtf16(file, L"Windows Registry Editor Version 5.00\r\n\r\n" + keyLine + c.body); break;
    case RegForm::Regedit4: WriteBytes(file, WideToAnsi(L"REGEDIT4\r\n\r\n" + keyLine + c.body)); break;
    case RegForm::Utf8: WriteBytes(file, "\xEF\xBB\xBF" + WideToUtf8(L"Windows Registry Editor Version 5.00\r\n\r\n" + keyLine + c.body)); break;
    }
    if (c.copyIsAFolder) {
        ASSERT_TRUE(CreateDirectoryW(copyFile.c_str(), nullptr));
    }

    Run({.src = file, .delimiter = L'\\'}, launched);

    const std::vector<std::pair<std::wstring, std::wstring>> tokens = {
        {L"<launcher>", launched.Root()}, {L"<copy>", copy}, {L"<file-copy>", copyFile}, {L"<file>", file}};
    if (c.error.empty()) {
        EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] reg_1 ImportReg Success, Error=0: " + copyFile}));
        if (c.form == RegForm::Regedit4) {
            EXPECT_EQ(ReadBytes(copyFile).rfind("REGEDIT4\r\n", 0), 0u) << "the copy keeps its form";
        }
    } else {
        EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Error] reg_1 FillReg Fail, " + Substituted(c.error, tokens)}));
        EXPECT_TRUE(ChildProcessIds(GetCurrentProcessId(), L"regedit.exe").empty()) << "nothing is imported";
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key.path(), KEY_WOW64_64KEY));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KickoffInjected", KEY_WOW64_64KEY));
        EXPECT_EQ(GetFileAttributesW(copyFile.c_str()),
                  c.copyIsAFolder ? static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY) : INVALID_FILE_ATTRIBUTES);
    }
    for (const auto& [name, expected] : c.values) {
        EXPECT_EQ(Value(name.c_str()), Substituted(expected, tokens)) << Narrow(name);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegFileFillTest,
    testing::Values(
        // The Registry Editor still exports REGEDIT4 files in the ANSI code page: they are
        // filled in and stay REGEDIT4 and ANSI.
        FillCase{"Regedit4InCodePage1252",
                 RegForm::Regedit4,
                 L"\"Folder\"=\"|gamepath|\"\r\n\"Name\"=\"Caf\u00e9 M\u00fcller \u20ac\"\r\n\"Exe\"=\"[currentpath]\\\\g.exe\"\r\n",
                 L"",
                 L"",
                 {{L"Folder", L"<launcher>"}, {L"Name", L"Caf\u00e9 M\u00fcller \u20ac"}, {L"Exe", L"<launcher>g.exe"}},
                 L""},
        // A folder named like a placeholder is written as it is: it is never read again.
        FillCase{"GameFolderHoldingAGameId",
                 RegForm::Export,
                 L"\"Folder\"=\"|gamepath|\"\r\n\"Exe\"=\"|gamepath|\\\\g.exe\"\r\n\"Save\"=\"[currentpath]save\"\r\n"
                 L"\"Other\"=\"[7301]\"\r\n",
                 L"x [7301] y",
                 L"<copy>",
                 {{L"Folder", L"<launcher>"}, {L"Exe", L"<launcher>g.exe"}, {L"Save", L"<launcher>save"}, {L"Other", L"<copy>"}},
                 L""},
        FillCase{"Regedit4WithAGameId", RegForm::Regedit4, L"\"Other\"=\"[7301]bin\"\r\n", L"", L"<copy>",
                 {{L"Other", L"<copy>bin"}}, L""},
        // The café client's record is outside input: it is written as .reg string data.
        FillCase{"RecordWithADoubleQuote", RegForm::Export, L"\"Dir\"=\"[7301]\"\r\n", L"", L"x|D:\\a\"b|y",
                 {{L"Dir", L"D:\\a\"b\\"}}, L""},
        FillCase{"RecordWithALineBreak", RegForm::Export, L"\"Dir\"=\"[7301]\"\r\n\"Folder\"=\"|gamepath|\"\r\n", L"",
                 L"x|D:\\g\"\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KickoffInjected]|y", {},
                 L"Error=13: <file>, The folder of game 7301 holds a line break or another control character: "
                 L"D:\\g\"\\r\\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KickoffInjected]\\"},
        FillCase{"CopyThatCannotBeWritten", RegForm::Export, L"\"Folder\"=\"|gamepath|\"\r\n", L"", L"", {},
                 L"Error=1920: <file>, the filled-in copy cannot be written: <file-copy>", true},
        FillCase{"Utf8FileWithAPlaceholder", RegForm::Utf8, L"\"Folder\"=\"|gamepath|\"\r\n", L"", L"", {},
                 L"Error=11: <file>, a UTF-8 file (byte-order mark EF BB BF) holds placeholders; only UTF-16LE and "
                 L"ANSI (REGEDIT4) files are filled in"}));

TEST_F(ImportRegTaskTest, MalformedFileChangesNothingAndStillReportsTheStart)
{
    // The test's key exists with a value; the file names a value and a subkey of it but has
    // no header, so Regedit.exe takes nothing from it.
    UniqueKey created;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.path().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                              nullptr, created.put(), nullptr),
              ERROR_SUCCESS);
    const std::wstring before = L"untouched";
    RegSetValueExW(created.get(), L"Before", 0, REG_SZ, reinterpret_cast<const BYTE*>(before.c_str()),
                   static_cast<DWORD>((before.size() + 1) * sizeof(wchar_t)));
    const auto snapshot = KeyTree(HKEY_LOCAL_MACHINE, key.path(), KEY_WOW64_64KEY);
    const std::wstring file = dir / L"broken.reg";
    WriteUtf16(file, L"Not a registry file\r\n[HKEY_LOCAL_MACHINE\\" + key.path() +
                         L"\\Sub]\r\n\"Before\"=\"|gamepath|\"\r\n\"New\"=dword:zz\r\n");

    Run({.src = file, .delimiter = L'\\'});

    EXPECT_EQ(KeyTree(HKEY_LOCAL_MACHINE, key.path(), KEY_WOW64_64KEY), snapshot);
    EXPECT_EQ(Value(L"Before"), L"untouched");
    // Regedit.exe started: that is all the task can see.
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{L"[Info] reg_1 ImportReg Success, Error=0: " + dir / L"broken_rg64.reg"}));
}

TEST_F(ImportRegTaskTest, MissingFileImportsNothing)
{
    Run({.src = dir / L"missing.reg", .delimiter = L'\\'});
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Error] reg_1 File Not Exist: " + dir / L"missing.reg"}));
    EXPECT_TRUE(ChildProcessIds(GetCurrentProcessId(), L"regedit.exe").empty());
}

struct CopyPathCase {
    const wchar_t* path;
    const wchar_t* copy;
};
KICKOFF_CASE_NAME(CopyPathCase, path)

class RegCopyPathTest : public testing::TestWithParam<CopyPathCase> {};

TEST_P(RegCopyPathTest, InsertsBeforeTheFileNamesExtension)
{
    EXPECT_EQ(RegCopyPath(GetParam().path), GetParam().copy);
}

INSTANTIATE_TEST_SUITE_P(Paths, RegCopyPathTest,
                         testing::Values(CopyPathCase{L"D:\\G\\patch.reg", L"D:\\G\\patch_rg64.reg"},
                                         CopyPathCase{L"D:\\G\\game.v2.reg", L"D:\\G\\game.v2_rg64.reg"},
                                         CopyPathCase{L"D:\\G.v2\\patch", L"D:\\G.v2\\patch_rg64"},
                                         CopyPathCase{L"D:\\G\\.reg", L"D:\\G\\_rg64.reg"}));

}  // namespace
