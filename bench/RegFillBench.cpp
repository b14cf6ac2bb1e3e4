// Filling in registry files with a placeholder on every line, in both forms the reg task
// fills (the 5.00 export in UTF-16LE, REGEDIT4 in the ANSI code page), at three sizes up to
// the limit, against reading and writing the same bytes. The fill is one pass: its time per
// MiB stays flat as the file grows, and stays within a small factor of the plain copy.
#include "BenchFiles.h"
#include "Timing.h"
#include "base/TextEncoding.h"
#include "base/WholeFile.h"
#include "paths/PathVariables.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kickoff;
using namespace kickoff::bench;

namespace {

// About `bytes` of value lines, each with a placeholder, in the file's form.
std::string MakeRegFile(bool ansi, std::size_t bytes)
{
    const std::wstring line = L"\"Path\"=\"|gamepath|\\\\bin\\\\game.exe\"\r\n\"Save\"=\"[currentpath]save\"\r\n";
    const std::size_t lineBytes = ansi ? line.size() : 2 * line.size();
    std::wstring text = ansi ? L"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Bench]\r\n"
                             : L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Bench]\r\n";
    for (std::size_t size = 0; size + lineBytes < bytes - 256; size += lineBytes) {
        text += line;
    }
    return ansi ? WideToAnsi(text) : Utf16LeFromWide(text);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = RoundsArgument(argc, argv, 5);
    const std::wstring source = TempFilePath(L"kickoff-bench.reg");
    const std::wstring copy = TempFilePath(L"kickoff-bench_rg64.reg");

    std::printf("form      size MiB  placeholders  rounds  fill ms  fill ms/MiB  read+write ms  ratio\n");
    for (const bool ansi : {false, true}) {
        for (const std::size_t mib : {1u, 4u, 16u}) {
            const std::string bytes = MakeRegFile(ansi, std::min<std::size_t>(mib * 1024 * 1024, kRegFileMaxBytes));
            WriteOrExit(source, bytes);
            FilledRegFile filled;
            std::wstring reason;
            if (!FillRegFile(source, L"D:\\Games\\Bench", L'\\', filled, reason)) {
                std::fprintf(stderr, "the file was refused: %ls\n", reason.c_str());
                return 1;
            }
            std::vector<double> fills, copies;
            for (int round = 0; round < rounds; ++round) {
                fills.push_back(Seconds([&] {
                    if (ReplaceFileVariables(source, L"D:\\Games\\Bench", L'\\', copy) != copy) {
                        std::fprintf(stderr, "the file was not filled in\n");
                        std::exit(1);
                    }
                }));
                copies.push_back(Seconds([&] {
                    std::string read;
                    (void)ReadWholeFile(source, read);
                    WriteOrExit(copy, read);
                }));
            }
            const double size = static_cast<double>(bytes.size()) / (1024 * 1024);
            const double fill = Median(fills);
            const double plain = Median(copies);
            std::printf("%-8s  %8.2f  %12zu  %6d  %7.1f  %11.1f  %13.1f  %5.2f\n", ansi ? "REGEDIT4" : "UTF-16LE", size,
                        filled.replaced, rounds, fill * 1000, fill * 1000 / size, plain * 1000, fill / plain);
        }
    }
    DeleteFileW(source.c_str());
    DeleteFileW(copy.c_str());
    return 0;
}
