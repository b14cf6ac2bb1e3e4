// Cost of the DisplayName checks of the runtime packages on a seat with 2,000 uninstall
// entries in each registry view, against one "reg query <Uninstall key> /s" of the same view
// by this Wine (its own program, output to NUL). The items name a package no entry has, so
// each check reads every entry. Runs both alternately and prints medians and ratios, then
// splits the check's time into its registry calls.
#include "RunQuietly.h"
#include "Timing.h"
#include "UninstallEntries.h"
#include "base/Handles.h"
#include "app/prerequisites/Prerequisites.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kickoff;
using kickoff::bench::Median;
using kickoff::bench::Seconds;
using kickoff::test::UninstallEntries;

namespace {

constexpr int kEntries = 2000;

// What an installer typically writes into its entry.
void AddEntries(UninstallEntries& entries, REGSAM view)
{
    for (int i = 0; i < kEntries; ++i) {
        const std::wstring n = std::to_wstring(i);
        const std::wstring name = entries.AddNamed(view, L"-" + n, L"Bench Program " + n + L" (x64) 14.0." + n);
        auto set = [&](const wchar_t* value, const std::wstring& text) {
            entries.SetValue(view, name, value, REG_SZ, text.c_str(),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        };
        set(L"DisplayVersion", L"14.0." + n);
        set(L"Publisher", L"Bench Publisher");
        set(L"UninstallString", L"C:\\Program Files\\Bench " + n + L"\\uninstall.exe /x");
        set(L"InstallLocation", L"C:\\Program Files\\Bench " + n);
        const DWORD size = 1024u + static_cast<DWORD>(i);
        entries.SetValue(view, name, L"EstimatedSize", REG_DWORD, &size, sizeof(size));
    }
}

// Runs reg.exe on the Uninstall key of one view, all subkeys and values, into NUL.
void RegQuery(const wchar_t* viewSwitch)
{
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring commandLine =
        L"\"" + std::wstring(system) + L"\\reg.exe\" query \"HKLM\\" + UninstallEntries::kKey + L"\" /s " + viewSwitch;
    if (!kickoff::bench::RunQuietly(commandLine)) {
        std::fprintf(stderr, "cannot start reg.exe: %lu\n", GetLastError());
        std::exit(1);
    }
}

RuntimeItem DisplayNameItem(std::int32_t checkType)
{
    RuntimeItem item;
    item.section = L"runtime_1";
    item.checkType = checkType;
    item.instName = L"Runtime Nobody Installed";
    return item;
}

void Check(std::vector<RuntimeItem> items)
{
    CheckRuntimeItems(items);
    if (items[0].present) {
        std::fprintf(stderr, "the package was found: the check did not read every entry\n");
        std::exit(1);
    }
}

// The steps of one scan of the 64-bit view, each on its own: how the check's time divides.
enum class Steps { Enumerate, EnumerateOpen, EnumerateOpenRead };

void Scan(Steps steps)
{
    UniqueKey root;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, UninstallEntries::kKey, 0, KEY_READ | KEY_WOW64_64KEY, root.put());
    DWORD count = 0;
    RegQueryInfoKeyW(root.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    for (DWORD index = 0; index < count; ++index) {
        wchar_t name[512];
        DWORD chars = 512;
        if (RegEnumKeyExW(root.get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            steps == Steps::Enumerate) {
            continue;
        }
        UniqueKey entry;
        if (RegOpenKeyExW(root.get(), name, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, entry.put()) != ERROR_SUCCESS ||
            steps == Steps::EnumerateOpen) {
            continue;
        }
        wchar_t value[256];
        DWORD bytes = sizeof(value);
        RegQueryValueExW(entry.get(), L"DisplayName", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::printf("creating %d uninstall entries in each view...\n", kEntries);
    std::fflush(stdout);
    // Removed again when the benchmark ends, also after a failed step (std::exit runs no
    // destructors: the next run's UninstallEntries removes what is left).
    UninstallEntries entries;
    AddEntries(entries, KEY_WOW64_64KEY);
    AddEntries(entries, KEY_WOW64_32KEY);

    const std::vector<RuntimeItem> items64{DisplayNameItem(kCheckDisplayName64)};
    const std::vector<RuntimeItem> items32{DisplayNameItem(kCheckDisplayName32)};
    const std::vector<RuntimeItem> both{DisplayNameItem(kCheckDisplayName32), DisplayNameItem(kCheckDisplayName64)};

    std::vector<double> check64, check32, checkBoth, reg64, reg32, regBoth, enumerate, enumerateOpen, full;
    for (int round = 0; round < rounds; ++round) {
        check64.push_back(Seconds([&] { Check(items64); }));
        reg64.push_back(Seconds([] { RegQuery(L"/reg:64"); }));
        check32.push_back(Seconds([&] { Check(items32); }));
        reg32.push_back(Seconds([] { RegQuery(L"/reg:32"); }));
        checkBoth.push_back(Seconds([&] { Check(both); }));
        regBoth.push_back(Seconds([] {
            RegQuery(L"/reg:32");
            RegQuery(L"/reg:64");
        }));
        enumerate.push_back(Seconds([] { Scan(Steps::Enumerate); }));
        enumerateOpen.push_back(Seconds([] { Scan(Steps::EnumerateOpen); }));
        full.push_back(Seconds([] { Scan(Steps::EnumerateOpenRead); }));
    }

    struct Row {
        const char* name;
        double check;
        double reference;
    };
    const Row rows[] = {{"DisplayName64 / reg query /s /reg:64", Median(check64), Median(reg64)},
                        {"DisplayName32 / reg query /s /reg:32", Median(check32), Median(reg32)},
                        {"both items    / both reg queries", Median(checkBoth), Median(regBoth)}};
    std::printf("%d entries per view, %d rounds, medians\n", kEntries, rounds);
    std::printf("%-38s  check ms  reg ms  ratio (target <= 1.00)\n", "items / reference");
    for (const Row& row : rows) {
        std::printf("%-38s  %8.1f  %6.1f  %5.2f\n", row.name, row.check * 1000, row.reference * 1000,
                    row.check / row.reference);
    }
    const double total = Median(full);
    std::printf("where one scan of %d entries goes (64-bit view, %.1f ms):\n", kEntries, total * 1000);
    std::printf("  enumerate subkey names       %6.1f ms\n", Median(enumerate) * 1000);
    std::printf("  + open and close each entry  %6.1f ms\n", (Median(enumerateOpen) - Median(enumerate)) * 1000);
    std::printf("  + read DisplayName           %6.1f ms\n", (total - Median(enumerateOpen)) * 1000);
    return 0;
}
