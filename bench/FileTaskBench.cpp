// Cost of the file task on a tree of 2,000 files and 200 MB: a replacing copy (op 2) against
// Wine's xcopy /E /Y /I, and a deletion (op 5) against cmd /c rd /s /q. bench/files.sh runs it
// once per round and times the native cp -r of the same tree between the runs.
//
//   FileTaskBench make FOLDER            writes the tree into FOLDER
//   FileTaskBench round SOURCE WORK N    one round: copies SOURCE into WORK, deletes the copies;
//                                        prints "name seconds" lines (odd N: references first)
#include "tasks/system/OperateFileTask.h"

#include "RunQuietly.h"
#include "Timing.h"
#include "base/Handles.h"
#include "base/WholeFile.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

using namespace kickoff;
using kickoff::bench::RunQuietly;
using kickoff::bench::Seconds;

namespace {

constexpr int kTopFolders = 20;
constexpr int kSubfolders = 10;
constexpr int kFilesPerFolder = 10;          // 20 x 10 x 10 = 2,000 files
constexpr std::int32_t kFileBytes = 100000;  // 200 MB in all

bool MakeTree(const std::wstring& root)
{
    std::string bytes(kFileBytes, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;  // not zeros: nothing may take a shortcut
        c = static_cast<char>(state >> 24);
    }
    CreateDirectoryW(root.c_str(), nullptr);
    for (int top = 0; top < kTopFolders; ++top) {
        const std::wstring topFolder = root + L"\\dir" + std::to_wstring(top);
        CreateDirectoryW(topFolder.c_str(), nullptr);
        for (int sub = 0; sub < kSubfolders; ++sub) {
            const std::wstring folder = topFolder + L"\\sub" + std::to_wstring(sub);
            CreateDirectoryW(folder.c_str(), nullptr);
            for (int file = 0; file < kFilesPerFolder; ++file) {
                const std::wstring path = folder + L"\\file" + std::to_wstring(file) + L".bin";
                if (!WriteWholeFile(path, bytes.data(), kFileBytes)) {
                    return false;
                }
                bytes[file] ^= 1;  // every file a little different
            }
        }
    }
    return true;
}

// Runs a command line of this Wine and waits for it; its output goes nowhere, as it would on a
// seat where nobody watches it.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int Round(const std::wstring& source, const std::wstring& work, int index)
{
    const std::wstring byTask = work + L"\\task";
    const std::wstring byXcopy = work + L"\\xcopy";
    const GameFolder game = GameFolder::OfProgram();
    OperateFileTask copy(1, L"file_1", {.src = source, .dst = byTask, .op = 2}, game);
    OperateFileTask remove(2, L"file_2", {.src = byTask, .dst = L"", .op = 5}, game);
    const auto copyTask = [&] { std::printf("copy_task %.4f\n", Seconds([&] { copy.Run(); })); };
    const auto copyXcopy = [&] {
        std::printf("copy_xcopy %.4f\n",
                    Seconds([&] { RunQuietly(L"xcopy.exe /E /Y /I \"" + source + L"\" \"" + byXcopy + L"\""); }));
    };
    const auto deleteTask = [&] { std::printf("delete_task %.4f\n", Seconds([&] { remove.Run(); })); };
    const auto deleteRd = [&] {
        std::printf("delete_rd %.4f\n", Seconds([&] { RunQuietly(L"cmd.exe /c rd /s /q \"" + byXcopy + L"\""); }));
    };
    // Alternate which side goes first, so that neither always finds the caches in the
    // state the other left.
    if (index % 2 == 0) {
        copyTask();
        copyXcopy();
        deleteTask();
        deleteRd();
    } else {
        copyXcopy();
        copyTask();
        deleteRd();
        deleteTask();
    }
    if (Exists(byTask) || Exists(byXcopy)) {
        std::fprintf(stderr, "a copy was not deleted\n");
        return 1;
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && std::wcscmp(argv[1], L"make") == 0) {
        return MakeTree(argv[2]) ? 0 : 1;
    }
    if (argc == 5 && std::wcscmp(argv[1], L"round") == 0) {
        return Round(argv[2], argv[3], _wtoi(argv[4]));
    }
    std::fprintf(stderr, "usage: FileTaskBench make FOLDER | round SOURCE WORK N\n");
    return 2;
}
