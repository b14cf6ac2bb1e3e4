// Reading the runtime_N sections and checking whether each package is already on the seat:
// real files, real version resources and real uninstall entries in both registry views.
#include "app/prerequisites/Prerequisites.h"

#include "CaseNames.h"
#include "LoggedTest.h"
#include "UninstallEntries.h"
#include "base/Thread.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// Reduces the items to their section names, so that one comparison covers the number of items,
// their order and their identity.
std::vector<std::wstring> Sections(const std::vector<RuntimeItem>& items)
{
    std::vector<std::wstring> sections;
    for (const RuntimeItem& item : items) {
        sections.push_back(item.section);
    }
    return sections;
}

// The body brings its own line ends. Section(2, checkType=3 and a line end) gives the header line
// [runtime_2] followed by that line, and sections can be joined with a plus sign.
std::wstring Section(int n, const std::wstring& body)
{
    return L"[runtime_" + std::to_wstring(n) + L"]\r\n" + body;
}

// A count of 0 or less gives an empty text.
std::wstring Repeat(const std::wstring& piece, int times)
{
    std::wstring text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Asks the real system, unlike the version cases further down, which fill the structure by hand. A
// failed query counts as an older system.
bool SystemReportsWindows7OrLater()
{
    OSVERSIONINFOW version{};
    // GetVersionExW fails unless the size of the structure is set before the call.
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return GetVersionExW(&version) && IsWindows7OrLater(version);
#pragma GCC diagnostic pop
}

class RuntimeItemsTest : public LoggedTest {
protected:
    // Writes the text to a real file and reads it back through ReadRuntimeItems. Each call
    // replaces the config of the one before.
    std::vector<RuntimeItem> Read(const std::wstring& config)
    {
        WriteUtf16(configPath, config);
        return ReadRuntimeItems(configPath);
    }

    // Built from dir, a member of the base class, which is constructed before the members of this
    // class.
    std::wstring configPath = dir / L"gconfig.ini";
};

// ---- which sections make the list ----

struct ListCase {
    const wchar_t* name;
    std::wstring config;
    // The expected sections in list order; empty when the list ends at once.
    std::vector<std::wstring> sections;
};
KICKOFF_CASE_NAME(ListCase, name)

class RuntimeListTest : public RuntimeItemsTest, public testing::WithParamInterface<ListCase> {};

TEST_P(RuntimeListTest, ListEndsAtTheFirstSectionWithoutAValidType)
{
    EXPECT_EQ(Sections(Read(GetParam().config)), GetParam().sections);
    // The end of the list is normal and is not logged, even when an invalid type caused it.
    EXPECT_TRUE(LogLines().empty());
}

// Valid sections numbered from 1 without a gap, so that only the limit on the number of items can
// end the list.
std::wstring AllSections(int count)
{
    std::wstring config;
    for (int n = 1; n <= count; ++n) {
        config += Section(n, L"checkType=3\r\n");
    }
    return config;
}

// The expected counterpart of AllSections, with the names in the lower case that the reader gives
// them.
std::vector<std::wstring> SectionNames(int count)
{
    std::vector<std::wstring> names;
    for (int n = 1; n <= count; ++n) {
        names.push_back(L"runtime_" + std::to_wstring(n));
    }
    return names;
}

// Types 1 to 5 are valid; a missing key, 0, -1, 6 and 9 all end the list. Whatever follows is not
// reached: with sections 1, 2 and 4 the list has two items. Section and key names match in any
// case, but the item carries the name in lower case. Of thirty valid sections only the first
// kMaxRuntimeItems are kept.
INSTANTIATE_TEST_SUITE_P(
    Sections, RuntimeListTest,
    testing::Values(
        ListCase{L"gap after two",
                 Section(1, L"checkType=1\r\n") + Section(2, L"checkType=5\r\n") + Section(4, L"checkType=2\r\n"),
                 {L"runtime_1", L"runtime_2"}},
        ListCase{L"type 0 first", Section(1, L"checkType=0\r\n") + Section(2, L"checkType=3\r\n"), {}},
        ListCase{L"type 6 first", Section(1, L"checkType=6\r\n") + Section(2, L"checkType=3\r\n"), {}},
        ListCase{L"type -1 first", Section(1, L"checkType=-1\r\n") + Section(2, L"checkType=3\r\n"), {}},
        ListCase{L"no type key", Section(1, L"instName=x\r\n") + Section(2, L"checkType=3\r\n"), {}},
        ListCase{L"invalid type later",
                 Section(1, L"checkType=4\r\n") + Section(2, L"checkType=9\r\n") + Section(3, L"checkType=3\r\n"),
                 {L"runtime_1"}},
        ListCase{L"section names in any case",
                 L"[RUNTIME_1]\r\nCHECKTYPE=2\r\n[Runtime_2]\r\ncheckType=3\r\n",
                 {L"runtime_1", L"runtime_2"}},
        ListCase{L"thirty sections", AllSections(30), SectionNames(kMaxRuntimeItems)},
        ListCase{L"no section", L"[main]\r\nwrite_log=1\r\n", {}}));

// ---- the keys of one item ----

TEST_F(RuntimeItemsTest, KeysAreReadAsWritten)
{
    // The config key checkVerion fills the field checkVersion, and that spelling must stay for
    // existing configs to be read. The bar in checkPath is kept, as the alternatives are split
    // only by the checks, and letters outside ASCII survive.
    const std::vector<RuntimeItem> items = Read(
        Section(1, L"checkType=1\r\ncheckPath=C:\\Windows\\x.dll|missing\r\ncheckVerion=14.0.24215.1\r\n"
                   L"instName=Runtime 2015 \u00e9\u6e38\r\ninstFile=redist\\vc.exe\r\ninstParam=/q /norestart\r\n"));
    ASSERT_EQ(items.size(), 1u);
    const RuntimeItem& item = items[0];
    EXPECT_EQ(item.checkType, kCheckFileVersion);
    EXPECT_EQ(item.checkPath, L"C:\\Windows\\x.dll|missing");
    EXPECT_EQ(item.checkVersion, L"14.0.24215.1");
    EXPECT_EQ(item.instName, L"Runtime 2015 \u00e9\u6e38");
    EXPECT_EQ(item.instFile, L"redist\\vc.exe");
    EXPECT_EQ(item.instParam, L"/q /norestart");
    // Reading only fills in the keys. Both flags stay false until CheckRuntimeItems has run.
    EXPECT_FALSE(item.present);
    EXPECT_FALSE(item.skipped);
}

struct Windows7KeysCase {
    const wchar_t* name;
    // Lines added to a section that already has old.exe and /old as its plain keys.
    std::wstring keys;
    std::wstring instFile;
    std::wstring instParam;
};
KICKOFF_CASE_NAME(Windows7KeysCase, name)

class Windows7KeysTest : public RuntimeItemsTest, public testing::WithParamInterface<Windows7KeysCase> {};

// This prefix reports 6.1 unless told otherwise; other versions are run end to end.
TEST_P(Windows7KeysTest, Windows7InstallerReplacesBothKeysWhenSet)
{
    // On an older system the Win7 keys would rightly be ignored, so the expectations below do not
    // apply there.
    if (!SystemReportsWindows7OrLater()) {
        GTEST_SKIP() << "the system reports a version before Windows 7";
    }
    // The plain keys are always present, so each case shows whether they were replaced or left
    // alone.
    const std::vector<RuntimeItem> items =
        Read(Section(1, L"checkType=3\r\ninstFile=old.exe\r\ninstParam=/old\r\n" + GetParam().keys));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].instFile, GetParam().instFile);
    EXPECT_EQ(items[0].instParam, GetParam().instParam);
}

// The file key decides for both. With instFileWin7 set, the parameters come from instParamWin7
// even if it is missing, because /old was written for another installer. With the file key missing
// or empty, instParamWin7 has no effect.
INSTANTIATE_TEST_SUITE_P(
    Keys, Windows7KeysTest,
    testing::Values(
        Windows7KeysCase{L"both set", L"instFileWin7=new.exe\r\ninstParamWin7=/new\r\n", L"new.exe", L"/new"},
        Windows7KeysCase{L"file alone takes empty parameters", L"instFileWin7=new.exe\r\n", L"new.exe", L""},
        Windows7KeysCase{L"parameters alone change nothing", L"instParamWin7=/new\r\n", L"old.exe", L"/old"},
        Windows7KeysCase{L"empty file changes nothing", L"instFileWin7=\r\ninstParamWin7=/new\r\n", L"old.exe",
                         L"/old"}));

struct VersionCase {
    const wchar_t* name;
    // IsWindows7OrLater also looks at the platform: version 6.1 counts only on the NT platform.
    DWORD platform;
    DWORD major;
    DWORD minor;
    bool windows7;
};
KICKOFF_CASE_NAME(VersionCase, name)

class Windows7VersionTest : public testing::TestWithParam<VersionCase> {};

// The structure is filled by hand, so the result does not depend on the system the test runs on.
TEST_P(Windows7VersionTest, Windows7MeansVersion61OrLater)
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwPlatformId = GetParam().platform;
    version.dwMajorVersion = GetParam().major;
    version.dwMinorVersion = GetParam().minor;
    EXPECT_EQ(IsWindows7OrLater(version), GetParam().windows7);
}

// The pairs around the border are 6.0 and 6.1. Version 10.0 shows that major comes first: its
// minor number 0 is below 1, yet it is later than 6.1.
INSTANTIATE_TEST_SUITE_P(Versions, Windows7VersionTest,
                         testing::Values(VersionCase{L"XP 5.1", VER_PLATFORM_WIN32_NT, 5, 1, false},
                                         VersionCase{L"Vista 6.0", VER_PLATFORM_WIN32_NT, 6, 0, false},
                                         VersionCase{L"7 6.1", VER_PLATFORM_WIN32_NT, 6, 1, true},
                                         VersionCase{L"8 6.2", VER_PLATFORM_WIN32_NT, 6, 2, true},
                                         VersionCase{L"8.1 6.3", VER_PLATFORM_WIN32_NT, 6, 3, true},
                                         VersionCase{L"10 10.0", VER_PLATFORM_WIN32_NT, 10, 0, true},
                                         VersionCase{L"not NT 6.1", VER_PLATFORM_WIN32_WINDOWS, 6, 1, false}));

TEST_F(RuntimeItemsTest, LongValuesAreKeptWhole)
{
    // A cut parameter list would start the installer with options nobody wrote; a cut name
    // would match other packages.
    const std::wstring param = L"/q " + std::wstring(kRuntimeValueChars - 3, L'p');
    // Longer than the 255 or 260 characters of a customary fixed buffer.
    const std::wstring name = std::wstring(300, L'n');
    // The parameter text is exactly at the capacity: three characters for the option and its
    // blank, and kRuntimeValueChars - 3 times p. The next test goes one character above it.
    const std::vector<RuntimeItem> items =
        Read(Section(1, L"checkType=3\r\ninstName=" + name + L"\r\ninstParam=" + param + L"\r\n"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].instParam, param);
    EXPECT_EQ(items[0].instName, name);
}

TEST_F(RuntimeItemsTest, ValueOverTheCapacityLeavesItsItemOutWithAnErrorLine)
{
    // One character too many in checkPath drops the first item only. Unlike an invalid type, this
    // does not end the list, so runtime_2 is still read.
    const std::vector<RuntimeItem> items =
        Read(Section(1, L"checkType=3\r\ncheckPath=" + std::wstring(kRuntimeValueChars + 1, L'c') + L"\r\n") +
             Section(2, L"checkType=3\r\ninstName=second\r\n"));
    // Fatal, because the next line reads the first item. That item is now runtime_2.
    ASSERT_EQ(Sections(items), std::vector<std::wstring>{L"runtime_2"});
    EXPECT_EQ(items[0].instName, L"second");
    // Names the section, the key and the capacity, so that the config can be corrected from the
    // log alone.
    EXPECT_EQ(LogLines(),
              std::vector<std::wstring>{L"[Error] MSG: runtime_1 checkPath Over 2599 Characters, Item Skipped"});
}

// ---- the checks ----

RuntimeItem Item(std::int32_t checkType, const std::wstring& checkPath, const std::wstring& instName = L"Pkg")
{
    RuntimeItem item;
    // This section name appears in the warning and error lines that the tests below expect.
    item.section = L"runtime_1";
    item.checkType = checkType;
    item.checkPath = checkPath;
    item.instName = instName;
    return item;
}

// Checks one item and returns it; the log is read by the caller.
RuntimeItem Check(RuntimeItem item)
{
    // CheckRuntimeItems marks the items of a list in place, so a single item is wrapped in a list
    // and its marked copy is returned.
    std::vector<RuntimeItem> items{std::move(item)};
    CheckRuntimeItems(items);
    return items[0];
}

// Pkg is the default name that Item gives, so this line fits only items built without a name of
// their own.
const std::wstring kInstalledLine = L"[Info] MSG: lib=Pkg, module already installed.";

// An item that is not found leaves no line; only a present one is logged.
std::vector<std::wstring> InstalledLines(bool present)
{
    return present ? std::vector<std::wstring>{kInstalledLine} : std::vector<std::wstring>{};
}

// The three states of the file under check: not there, there without a version resource, and there
// with one.
enum class VersionFile { Missing, WithoutVersion, Versioned };

struct FileVersionCase {
    const wchar_t* name;
    VersionFile file;
    // The text from the config that the version of the file is compared with.
    std::wstring checkVersion;
    bool present;
};
KICKOFF_CASE_NAME(FileVersionCase, name)

class FileVersionTest : public RuntimeItemsTest, public testing::WithParamInterface<FileVersionCase> {};

TEST_P(FileVersionTest, PresentOnlyWhenTheFileVersionTextMatches)
{
    // Left as it is for VersionFile::Missing, where no file is created.
    std::wstring path = dir / L"missing.dll";
    if (GetParam().file == VersionFile::WithoutVersion) {
        path = dir / L"plain.dll";
        WriteBytes(path, "no version resource here");
    } else if (GetParam().file == VersionFile::Versioned) {
        path = dir / L"GameRuntime.dll";
        // The recorder build with a version resource, copied under the name of a DLL. The version
        // is read from the resource, so the name does not matter.
        ASSERT_TRUE(CopyFileW((ProgramDir() + L"VersionedRecorder.exe").c_str(), path.c_str(), FALSE));
    }
    RuntimeItem item = Item(kCheckFileVersion, path);
    item.checkVersion = GetParam().checkVersion;
    // The path is given without alternatives. The log must agree with the flag: one line when
    // present, none otherwise.
    EXPECT_EQ(Check(item).present, GetParam().present);
    EXPECT_EQ(LogLines(), InstalledLines(GetParam().present));
}

INSTANTIATE_TEST_SUITE_P(
    Versions, FileVersionTest,
    testing::Values(FileVersionCase{L"missing file against 0.0.0.0", VersionFile::Missing, L"0.0.0.0", true},
                    FileVersionCase{L"missing file against empty", VersionFile::Missing, L"", false},
                    FileVersionCase{L"no resource against 0.0.0.0", VersionFile::WithoutVersion, L"0.0.0.0", true},
                    FileVersionCase{L"no resource against a version", VersionFile::WithoutVersion, L"1.0.0.0", false},
                    FileVersionCase{L"exact version", VersionFile::Versioned, L"14.0.24215.1", true},
                    FileVersionCase{L"older expected", VersionFile::Versioned, L"14.0.24215.0", false},
                    FileVersionCase{L"newer expected", VersionFile::Versioned, L"14.0.24216.1", false},
                    FileVersionCase{L"product version", VersionFile::Versioned, L"15.2.3.4", false},
                    FileVersionCase{L"words swapped", VersionFile::Versioned, L"0.14.1.24215", false},
                    FileVersionCase{L"prefix of the version", VersionFile::Versioned, L"14.0.24215", false},
                    FileVersionCase{L"versioned against 0.0.0.0", VersionFile::Versioned, L"0.0.0.0", false},
                    FileVersionCase{L"versioned against empty", VersionFile::Versioned, L"", false}));

// checkPath of the uninstall-key cases: "$" stands for the unique name prefix of the test's
// entries.
struct UninstallKeyCase {
    const wchar_t* name;
    std::vector<std::pair<REGSAM, std::wstring>> entries;  // view and name suffix
    std::wstring checkPath;
    // Whether the item must be found; the log line is derived from it too.
    bool present;
};
KICKOFF_CASE_NAME(UninstallKeyCase, name)

std::wstring ReplaceDollar(const std::wstring& text, const std::wstring& with)
{
    std::wstring result;
    for (const wchar_t c : text) {
        // Each dollar sign is replaced and all other characters are copied. $a|$b with the prefix
        // P gives Pa|Pb. The inserted text is not searched again, so a dollar sign in it would do
        // no harm.
        result += c == L'$' ? with : std::wstring(1, c);
    }
    return result;
}

// Covers the check for uninstall keys by name, which looks in both registry views; the DisplayName
// checks further down keep to one view.
class UninstallKeyTest : public RuntimeItemsTest, public testing::WithParamInterface<UninstallKeyCase> {};

TEST_P(UninstallKeyTest, PresentWhenAnAlternativeNamesAnEntryInEitherView)
{
    UninstallEntries entries;
    // The entries have to exist before the check. A case without entries still needs the object
    // for its unique prefix.
    for (const auto& [view, suffix] : GetParam().entries) {
        entries.Add(view, suffix);
    }
    // With the prefix in place, an alternative can match only an entry made by this test and not a
    // program installed on the seat.
    const RuntimeItem item = Check(Item(kCheckUninstallKey, ReplaceDollar(GetParam().checkPath, entries.prefix())));
    EXPECT_EQ(item.present, GetParam().present);
    EXPECT_EQ(LogLines(), InstalledLines(GetParam().present));
}

// Every alternative ends in a bar, so a further one can be appended directly. A count of 9 gives
// $missing1| up to $missing9|, and what follows is the tenth.
std::wstring MissingAlternatives(int count)
{
    std::wstring text;
    for (int i = 1; i <= count; ++i) {
        text += L"$missing" + std::to_wstring(i) + L"|";
    }
    return text;
}

// Only the first ten alternatives count. After nine missing ones the entry is found; after ten it
// is not, although it exists. Empty alternatives are passed over without ending the search, and
// one made of backslashes alone is treated as naming nothing. Blanks belong to the name.
INSTANTIATE_TEST_SUITE_P(
    Alternatives, UninstallKeyTest,
    testing::Values(UninstallKeyCase{L"64-bit view", {{KEY_WOW64_64KEY, L"vc"}}, L"$vc", true},
                    UninstallKeyCase{L"32-bit view", {{KEY_WOW64_32KEY, L"vc"}}, L"$vc", true},
                    UninstallKeyCase{L"in neither view", {{KEY_WOW64_64KEY, L"vc"}}, L"$other", false},
                    UninstallKeyCase{L"second alternative", {{KEY_WOW64_32KEY, L"b"}}, L"$a|$b", true},
                    UninstallKeyCase{
                        L"tenth of ten", {{KEY_WOW64_64KEY, L"last"}}, MissingAlternatives(9) + L"$last", true},
                    UninstallKeyCase{
                        L"eleventh of eleven", {{KEY_WOW64_64KEY, L"last"}}, MissingAlternatives(10) + L"$last", false},
                    UninstallKeyCase{L"empty checkPath", {}, L"", false},
                    // The Uninstall key itself exists on every seat: naming it proves nothing.
                    UninstallKeyCase{L"leading empty alternative", {}, L"|$missing", false},
                    UninstallKeyCase{L"empty between two", {}, L"$a||$b", false},
                    UninstallKeyCase{L"only a bar", {}, L"|", false},
                    UninstallKeyCase{L"only backslashes", {}, L"\\|\\\\", false},
                    UninstallKeyCase{L"empty alternative then an entry", {{KEY_WOW64_64KEY, L"vc"}}, L"|$vc", true},
                    UninstallKeyCase{L"blank is not trimmed", {{KEY_WOW64_64KEY, L"vc"}}, L" $vc", false}));

struct FileExistsCase {
    const wchar_t* name;
    std::wstring checkPath;  // "$" stands for the test's folder, with its trailing backslash
    bool present;
};
KICKOFF_CASE_NAME(FileExistsCase, name)

class FileExistsTest : public RuntimeItemsTest, public testing::WithParamInterface<FileExistsCase> {};

TEST_P(FileExistsTest, PresentWhenAnAlternativeExists)
{
    // Together with the folder below this is all that exists, so the other names in the cases are
    // missing.
    WriteBytes(dir / L"d3dx9_43.dll", "x");
    CreateDirectoryW((dir / L"DirectX").c_str(), nullptr);
    const RuntimeItem item = Check(Item(kCheckFileExists, ReplaceDollar(GetParam().checkPath, dir.path())));
    EXPECT_EQ(item.present, GetParam().present);
    EXPECT_EQ(LogLines(), InstalledLines(GetParam().present));
}

// A folder counts as well as a file. The limit of ten alternatives is the same as for uninstall
// keys, and an empty alternative does not stand for the current or the test's folder.
INSTANTIATE_TEST_SUITE_P(
    Alternatives, FileExistsTest,
    testing::Values(FileExistsCase{L"file", L"$d3dx9_43.dll", true}, FileExistsCase{L"folder", L"$DirectX", true},
                    FileExistsCase{L"missing", L"$d3dx9_42.dll", false},
                    FileExistsCase{L"second alternative", L"$d3dx9_42.dll|$d3dx9_43.dll", true},
                    FileExistsCase{L"tenth of ten", Repeat(L"$none|", 9) + L"$d3dx9_43.dll", true},
                    FileExistsCase{L"eleventh of eleven", Repeat(L"$none|", 10) + L"$d3dx9_43.dll", false},
                    FileExistsCase{L"empty alternatives", L"||", false}, FileExistsCase{L"empty", L"", false}));

// A checkPath that names a device: reading one (a serial port, and under Wine any name mapped
// to one) would wait for ever and hold up every run task with the prerequisite thread. The
// device is never read, and counts as not present with a Warning line; "$" stands for the
// test's folder, which holds a file d3dx9_43.dll.
struct DeviceCase {
    const wchar_t* name;
    // Both the version check and the existence check take a path, so both have to recognise
    // devices.
    std::int32_t checkType;
    std::wstring checkPath;
    std::vector<std::wstring> devices;  // the alternatives named in Warning lines, in order
    // True when some alternative is a real file, or when the version comparison of a file name
    // holds; a device adds nothing to it.
    bool present;
};
KICKOFF_CASE_NAME(DeviceCase, name)

class DeviceCheckTest : public RuntimeItemsTest, public testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceCheckTest, ADeviceIsNeverReadAndIsNotPresent)
{
    const DeviceCase& c = GetParam();
    WriteBytes(dir / L"d3dx9_43.dll", "x");
    RuntimeItem item = Item(c.checkType, ReplaceDollar(c.checkPath, dir.path()));
    // A missing file has version 0.0.0.0: only a device that is never counted as present
    // shows here.
    item.checkVersion = L"0.0.0.0";
    // On a thread of its own, so that a check that reads the device fails the test instead of
    // holding it for ever (the process ends the thread).
    auto checked = std::make_shared<RuntimeItem>(item);
    // The lambda holds its own share of the item. If the wait below runs out, the test returns
    // while the thread is still running, and a reference to a local variable would then point to
    // nothing.
    UniqueHandle thread = StartThread(L"Device Check", [checked] { *checked = Check(*checked); });
    ASSERT_TRUE(thread);
    // Fatal, because the item may be read here only once the thread has ended. Twenty seconds is
    // far more than a check needs.
    ASSERT_EQ(WaitForSingleObject(thread.get(), 20000), WAIT_OBJECT_0) << "the check reads the device";
    EXPECT_EQ(checked->present, c.present);
    // The warnings come first, one for each device in the order of the alternatives, then the
    // installed line if a later alternative was found. Each warning shows the path as the config
    // gave it, not a resolved form.
    std::vector<std::wstring> expected;
    for (const std::wstring& device : c.devices) {
        expected.push_back(L"[Warning] MSG: runtime_1 checkPath Is Not A Disk File, Not Present: " +
                           ReplaceDollar(device, dir.path()));
    }
    if (c.present) {
        expected.push_back(kInstalledLine);
    }
    EXPECT_EQ(LogLines(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceCheckTest,
    testing::Values(DeviceCase{L"version of COM1", kCheckFileVersion, L"COM1", {L"COM1"}, false},
                    DeviceCase{L"version of com1 in a folder", kCheckFileVersion, L"$com1.dll", {L"$com1.dll"}, false},
                    DeviceCase{L"version of a serial port's Unix name", kCheckFileVersion, L"Z:\\dev\\ttyS0",
                               {L"Z:\\dev\\ttyS0"}, false},
                    DeviceCase{L"version of the device namespace", kCheckFileVersion, L"\\\\.\\COM1",
                               {L"\\\\.\\COM1"}, false},
                    DeviceCase{L"version of NUL", kCheckFileVersion, L"C:\\windows\\nul.txt",
                               {L"C:\\windows\\nul.txt"}, false},
                    DeviceCase{L"existence of COM1", kCheckFileExists, L"COM1", {L"COM1"}, false},
                    DeviceCase{L"existence of AUX and a serial port", kCheckFileExists, L"aux .txt|Z:\\dev\\ttyS0",
                               {L"aux .txt", L"Z:\\dev\\ttyS0"}, false},
                    DeviceCase{L"existence after a device", kCheckFileExists, L"COM1:|$d3dx9_43.dll", {L"COM1:"}, true},
                    DeviceCase{L"device namespace for a drive", kCheckFileExists, L"\\\\?\\GLOBALROOT\\Device\\Serial0",
                               {L"\\\\?\\GLOBALROOT\\Device\\Serial0"}, false},
                    // Long paths and names that only begin like a device are files.
                    DeviceCase{L"long path of a file", kCheckFileExists, L"\\\\?\\$d3dx9_43.dll", {}, true},
                    DeviceCase{L"name beginning like a device", kCheckFileVersion, L"$COM10.dll", {}, true}));

// The DisplayName cases: "$" stands for a word unique to the test, so that no other entry on
// the seat can match.
struct DisplayNameCase {
    const wchar_t* name;
    // The registry view that the entry is written to. The check type chooses the view that is
    // searched, and some cases make the two differ on purpose.
    REGSAM entryView;
    std::wstring displayName;
    std::int32_t checkType;
    // The text to look for within the DisplayName.
    std::wstring instName;
    bool present;
};
KICKOFF_CASE_NAME(DisplayNameCase, name)

class DisplayNameTest : public RuntimeItemsTest, public testing::WithParamInterface<DisplayNameCase> {};

TEST_P(DisplayNameTest, PresentWhenTheNameOccursInAnEntryOfTheView)
{
    UninstallEntries entries;
    // The process id and the tick count make the word differ between runs, including runs side by
    // side on one seat.
    const std::wstring word = L"Kt" + std::to_wstring(GetCurrentProcessId()) + L"x" + std::to_wstring(GetTickCount64());
    // An entry without a DisplayName, which the search has to pass over without stopping or
    // matching.
    entries.Add(GetParam().entryView, L"unnamed");
    entries.AddNamed(GetParam().entryView, L"named", ReplaceDollar(GetParam().displayName, word));
    std::wstring lowerWord = word;
    // Only the word in instName is put in lower case; the DisplayName keeps its capital K. So even
    // a case whose other letters agree is found only if letter case is ignored.
    CharLowerBuffW(lowerWord.data(), static_cast<DWORD>(lowerWord.size()));
    // checkPath stays empty, since these checks look for instName.
    const RuntimeItem item = Check(Item(GetParam().checkType, L"", ReplaceDollar(GetParam().instName, lowerWord)));
    EXPECT_EQ(item.present, GetParam().present);
    // Not being found is not the same as being skipped: an item that is merely absent must still
    // be installed.
    EXPECT_FALSE(item.skipped);
    EXPECT_TRUE(LogLines().empty());  // these checks log nothing, found or not
}

// The name must occur somewhere in the DisplayName, at its end as well, but not the other way
// round: runtime $ 2 is not found in Runtime $. An entry in the other view does not count. Letter
// case is ignored for accented letters too.
INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNameTest,
    testing::Values(DisplayNameCase{L"64-bit lower case finds upper case", KEY_WOW64_64KEY,
                                    L"MICROSOFT VISUAL C++ 2015 $ REDISTRIBUTABLE (X64)", kCheckDisplayName64,
                                    L"visual c++ 2015 $ redistributable", true},
                    DisplayNameCase{L"32-bit view", KEY_WOW64_32KEY, L"Visual C++ 2015 $ (x86)", kCheckDisplayName32,
                                    L"C++ 2015 $", true},
                    DisplayNameCase{L"64-bit entry, 32-bit check", KEY_WOW64_64KEY, L"Runtime $", kCheckDisplayName32,
                                    L"runtime $", false},
                    DisplayNameCase{L"32-bit entry, 64-bit check", KEY_WOW64_32KEY, L"Runtime $", kCheckDisplayName64,
                                    L"runtime $", false},
                    DisplayNameCase{L"end of the name", KEY_WOW64_64KEY, L"Runtime $", kCheckDisplayName64, L"$", true},
                    DisplayNameCase{L"name longer than the entry's", KEY_WOW64_64KEY, L"Runtime $", kCheckDisplayName64,
                                    L"runtime $ 2", false},
                    DisplayNameCase{L"non-ASCII letters", KEY_WOW64_64KEY, L"\u00c9DITEUR $ \u00c0",
                                    kCheckDisplayName64, L"\u00e9diteur $ \u00e0", true},
                    // A name longer than 255 characters is read whole, not taken as empty.
                    DisplayNameCase{L"beyond 255 characters", KEY_WOW64_64KEY, std::wstring(300, L'A') + L" $",
                                    kCheckDisplayName64, L"a $", true}));

TEST_F(RuntimeItemsTest, DisplayNameThatIsNotAStringIsNotRead)
{
    UninstallEntries entries;
    const std::wstring name = entries.Add(KEY_WOW64_64KEY, L"binary");
    const std::wstring text = L"Binary " + entries.prefix();
    // The bytes are those of the very text that is searched for, so only the type REG_BINARY can
    // keep the entry from matching. The size is in bytes, two for each character.
    entries.SetValue(KEY_WOW64_64KEY, name, L"DisplayName", REG_BINARY, text.c_str(),
                     static_cast<DWORD>(text.size() * sizeof(wchar_t)));
    EXPECT_FALSE(FindUninstallEntry(text, KEY_WOW64_64KEY));
}

TEST_F(RuntimeItemsTest, DisplayNameOverTheLimitIsNamedAndNotCompared)
{
    UninstallEntries entries;
    // The prefix stands at the very end, after 40000 letters. A search that read the whole value
    // would find it, so the false result below shows that it was not compared.
    const std::wstring display = std::wstring(40000, L'Z') + L" " + entries.prefix();
    const std::wstring name = entries.AddNamed(KEY_WOW64_64KEY, L"huge", display);
    EXPECT_FALSE(FindUninstallEntry(entries.prefix(), KEY_WOW64_64KEY));
    // The warning names the entry, so that the log explains why a package that looks installed was
    // not recognised.
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"[Warning] MSG: Uninstall Entry " + name +
                                                    L" DisplayName Over 32767 Characters, Not Compared"});
}

TEST_F(RuntimeItemsTest, DisplayNameCheckWithoutANameIsSkippedWithAnErrorLine)
{
    // An empty name occurs in every DisplayName: the item would count as present on any seat.
    UninstallEntries entries;
    // Gives the 64-bit view a DisplayName in which an empty name would be found.
    entries.AddNamed(KEY_WOW64_64KEY, L"any", L"Any program");
    for (const std::int32_t type : {kCheckDisplayName32, kCheckDisplayName64}) {
        const RuntimeItem item = Check(Item(type, L"", L""));
        // Not present and skipped together: the item is neither taken as installed nor handed to
        // its installer.
        EXPECT_FALSE(item.present);
        EXPECT_TRUE(item.skipped);
    }
    // Two equal lines, one for each of the two check types, as both items carry the same section
    // name.
    EXPECT_EQ(LogLines(),
              std::vector<std::wstring>(2, L"[Error] MSG: runtime_1 Has No instName To Look For, Item Skipped"));
}

TEST_F(RuntimeItemsTest, EveryItemIsCheckedInOrder)
{
    UninstallEntries entries;
    entries.AddNamed(KEY_WOW64_32KEY, L"found", L"Found " + entries.prefix());
    WriteBytes(dir / L"here.dll", "x");
    // One item for each outcome: a file that exists, one that does not, a DisplayName in the
    // 32-bit view and an uninstall key. The last two find the same entry, one by its DisplayName
    // and the other by its key name.
    std::vector<RuntimeItem> items{Item(kCheckFileExists, dir / L"here.dll", L"first"),
                                   Item(kCheckFileExists, dir / L"gone.dll", L"second"),
                                   Item(kCheckDisplayName32, L"", L"found " + entries.prefix()),
                                   Item(kCheckUninstallKey, entries.prefix() + L"found", L"fourth")};
    CheckRuntimeItems(items);
    std::vector<bool> present;
    for (const RuntimeItem& item : items) {
        present.push_back(item.present);
    }
    // The second item is missing and the ones after it are still found, so a missing package does
    // not stop the checks.
    EXPECT_EQ(present, (std::vector<bool>{true, false, true, true}));
    // Three items are present but only two lines are written, because the DisplayName checks log
    // nothing when they find an entry.
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"[Info] MSG: lib=first, module already installed.",
                                                     L"[Info] MSG: lib=fourth, module already installed."}));
}

}  // namespace
