#include "check/DiskCheck.h"

#include "base/FileSystem.h"
#include "base/Handles.h"
#include "tasks/model/SectionReader.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace kickoff {

namespace {

void FindGamesIn(const std::wstring& folder, int depth, std::vector<std::wstring>& games)
{
    if (depth > kMaxDiskDepth) {
        return;
    }
    WIN32_FIND_DATAW entry{};
    const UniqueFind find(FindFirstFileW((folder + L"*").c_str(), &entry));
    if (!find) {
        return;  // a folder that cannot be listed holds no game we can check
    }
    do {
        const std::wstring name = entry.cFileName;
        if (!IsFolder(entry.dwFileAttributes) || name == L"." || name == L".." ||
            (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            continue;
        }
        const std::wstring child = folder + name + L"\\";
        if (IsGameFolder(child)) {
            games.push_back(child);
        } else {
            FindGamesIn(child, depth + 1, games);
        }
    } while (FindNextFileW(find.get(), &entry));
}

}  // namespace

bool IsGameFolder(const std::wstring& folder)
{
    return PathExists(GameFolder(folder).ConfigPath());
}

std::vector<std::wstring> FindGames(const std::wstring& folder)
{
    std::vector<std::wstring> games;
    FindGamesIn(GameFolder(folder).Root(), 1, games);
    return games;
}

void DiskSummary::Add(const CheckResult& result)
{
    ++games;
    if (result.unreadable) {
        ++unreadable;
    } else if (result.errors > 0) {
        ++withErrors;
    } else if (result.warnings > 0) {
        ++withWarnings;
    } else {
        ++clean;
    }
    exitCode = std::max(exitCode, result.ExitCode());
}

void CheckGames(const std::vector<std::wstring>& games, unsigned workers, const GameReport& report)
{
    std::mutex lock;
    std::condition_variable done;
    std::map<std::size_t, CheckResult> finished;  // waiting for the games before them
    std::atomic<std::size_t> next{0};

    const auto work = [&] {
        for (std::size_t index = next++; index < games.size(); index = next++) {
            const GameFolder game(games[index]);
            CheckResult result;
            // The check changes no file: each key of the game is read once, and forgotten with
            // the game, so that memory does not grow with the disk.
            RememberProfileReads(true);
            try {
                result = CheckGameConfig(game, game.ConfigPath());
            } catch (...) {
                // Out of memory on one game, say: it is that game's finding, and the disk goes on.
                result = CheckResult();
                result.iniPath = game.ConfigPath();
                result.findings.push_back(Finding{std::wstring(), std::wstring(), Severity::Error,
                                                  L"The check of this game stopped with an exception"});
                result.errors = 1;
            }
            RememberProfileReads(false);
            {
                const std::lock_guard<std::mutex> guard(lock);
                finished.emplace(index, std::move(result));
            }
            done.notify_one();
        }
    };
    std::vector<std::thread> threads;
    const unsigned count = std::max(1u, std::min<unsigned>(workers, static_cast<unsigned>(games.size())));
    for (unsigned i = 1; i < count; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers: the reporting thread still checks its share below
        }
    }
    std::thread own;
    try {
        own = std::thread(work);
    } catch (const std::system_error&) {
        work();  // not even one thread: everything in order, here
    }

    for (std::size_t index = 0; index < games.size(); ++index) {
        CheckResult result;
        {
            std::unique_lock<std::mutex> guard(lock);
            done.wait(guard, [&] { return finished.count(index) != 0; });
            result = std::move(finished.at(index));
            finished.erase(index);
        }
        report(index, GameFolder(games[index]), result);
    }
    if (own.joinable()) {
        own.join();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace kickoff
