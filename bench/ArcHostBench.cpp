// Message round trips of the archive host (a report of the host answered by the parent)
// against a bare shared-memory ping-pong of two processes that wait the same way, and the CPU
// time the host spends per round trip and per second of a query left waiting for the user.
//
// The host is the x64 test host with the tests' stand-in library beside it, in a folder of
// its own; the stand-in fires the reports and measures the host's CPU time from inside it
// (Wine reports no CPU time for other processes). This program plays the parent, and in the
// ping-pong starts a copy of itself in the host's role.
//
// Usage: ArcHostBench.exe [ROUNDS] [REPORTS]
//        ArcHostBench.exe --pong MAPPING REPORTS   (the ping-pong's other process)
#include "Timing.h"
#include "archost/Handles.h"
#include "archost/HostBlock.h"
#include "archost/StateWait.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace archost;
using kickoff::bench::Median;

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kQueryWaitMs = 3'000;

std::wstring ProgramDir()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text = path;
    return text.substr(0, text.find_last_of(L'\\') + 1);
}

double CpuMs(HANDLE process)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    const auto ms = [](const FILETIME& t) {
        return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10'000.0;
    };
    return ms(kernel) + ms(user);
}

class Mapping {
public:
    explicit Mapping(const std::wstring& name, bool create)
    {
        handle_.reset(create ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockBytes,
                                                  name.c_str())
                             : OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
        if (handle_) {
            view_.reset(MapViewOfFile(handle_.get(), FILE_MAP_ALL_ACCESS, 0, 0, kBlockBytes));
        }
        if (!view_) {
            throw std::runtime_error("cannot map the block");
        }
    }
    HostBlock& block() const { return *static_cast<HostBlock*>(view_.get()); }

private:
    UniqueHandle handle_;
    UniqueView view_;  // declared after the mapping: unmapped before it is closed
};

UniqueHandle Start(const std::wstring& exe, const std::wstring& arguments)
{
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        throw std::runtime_error("cannot start a process");
    }
    const UniqueHandle thread(info.hThread);
    return UniqueHandle(info.hProcess);
}

void WaitFor(const HostBlock& block, HostState state)
{
    if (WaitForState(block, Code(state), 30'000, true, nullptr) != WaitResult::Seen) {
        throw std::runtime_error("the other process did not answer");
    }
}

// The parent's side: answers every report until the run's final state; returns the seconds
// from Start to Done.
double AnswerReports(HostBlock& block)
{
    const auto begin = Clock::now();
    std::int32_t last = LoadState(block);
    for (;;) {
        static_cast<void>(WaitForState(block, last, 0, false, nullptr));
        const std::int32_t state = LoadState(block);
        if (state == Code(HostState::Done) || state == Code(HostState::Failed)) {
            if (state != Code(HostState::Done)) {
                throw std::runtime_error("the run failed");
            }
            return std::chrono::duration<double>(Clock::now() - begin).count();
        }
        last = state;
        if (state == Code(HostState::Report)) {
            StoreState(block, HostState::ReportSeen);
            last = Code(HostState::ReportSeen);
        }
    }
}

// The ping-pong's host role: N reports, each waited for as the host waits.
int Pong(const std::wstring& name, int reports)
{
    Mapping mapping(name, false);
    HostBlock& block = mapping.block();
    WaitFor(block, HostState::Start);
    for (int i = 0; i < reports; ++i) {
        StoreState(block, HostState::Report);
        WaitFor(block, HostState::ReportSeen);
    }
    StoreState(block, HostState::Done);
    return 0;
}

// A folder of its own with the test host and the stand-in library beside it.
struct HostFolder {
    std::wstring path;

    HostFolder()
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        path = std::wstring(temp) + L"archost-bench-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(path.c_str(), nullptr);
        for (const wchar_t* file : {L"ArcHost64Test.exe", L"UnAceV2.Dll"}) {
            if (!CopyFileW((ProgramDir() + file).c_str(), (path + file).c_str(), FALSE)) {
                throw std::runtime_error("cannot copy the host");
            }
        }
    }
    ~HostFolder()
    {
        for (const wchar_t* file : {L"ArcHost64Test.exe", L"UnAceV2.Dll", L"UnAceV2.script", L"UnAceV2.record"}) {
            DeleteFileW((path + file).c_str());
        }
        RemoveDirectoryW(path.c_str());
    }
    void Script(const std::string& text) const
    {
        DeleteFileW((path + L"UnAceV2.record").c_str());
        std::ofstream(std::filesystem::path(path + L"UnAceV2.script"), std::ios::binary) << text;
    }
    // "cpu=" and "wall=" of the stand-in's timed event line.
    void Timing(double& cpuMs, double& wallMs) const
    {
        std::ifstream record(std::filesystem::path(path + L"UnAceV2.record"), std::ios::binary);
        for (std::string line; std::getline(record, line);) {
            const std::size_t cpu = line.find(" cpu=");
            const std::size_t wall = line.find(" wall=");
            if (cpu != std::string::npos && wall != std::string::npos) {
                cpuMs = std::stod(line.substr(cpu + 5));
                wallMs = std::stod(line.substr(wall + 6));
                return;
            }
        }
        throw std::runtime_error("the stand-in recorded no timing");
    }
};

struct HostRunTimes {
    double seconds;      // Start to Done, as the parent sees it
    double hostCpuMs;    // inside the host, over the library's events
    double parentCpuMs;  // this process
};

// One run of the host over `script`; with `holdQuery` the parent keeps a password query waiting.
HostRunTimes RunHost(const HostFolder& folder, const std::string& script, int run, bool holdQuery)
{
    folder.Script(script);
    const std::wstring name = L"Local\\ArcHostBench-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(run);
    Mapping mapping(name, true);
    HostBlock& block = mapping.block();
    const UniqueHandle host = Start(folder.path + L"ArcHost64Test.exe", name);
    WaitFor(block, HostState::Ready);
    block.archiveName[0] = '\0';  // an empty list
    StoreState(block, HostState::ListPosted);
    WaitFor(block, HostState::ListTaken);
    std::strcpy(block.archiveName, "C:\\bench.ace");
    block.testOnly = 1;
    const double parentCpu = CpuMs(GetCurrentProcess());
    StoreState(block, HostState::Start);
    double seconds = 0;
    if (holdQuery) {
        WaitFor(block, HostState::PasswordQuery);
        Sleep(kQueryWaitMs);
        StoreState(block, HostState::PasswordGiven);
        WaitFor(block, HostState::Done);
    } else {
        seconds = AnswerReports(block);
    }
    const double parentCpuMs = CpuMs(GetCurrentProcess()) - parentCpu;
    WaitForSingleObject(host.get(), 30'000);
    HostRunTimes times{seconds, 0, parentCpuMs};
    double wallMs = 0;
    folder.Timing(times.hostCpuMs, wallMs);
    if (!holdQuery) {
        return times;
    }
    times.seconds = wallMs / 1000.0;
    return times;
}

double PingPong(int reports, int run)
{
    const std::wstring name = L"Local\\ArcHostPingPong-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(run);
    Mapping mapping(name, true);
    HostBlock& block = mapping.block();
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const UniqueHandle pong = Start(self, L"--pong " + name + L" " + std::to_wstring(reports));
    Sleep(200);  // let it come up and map the block
    StoreState(block, HostState::Start);
    const double seconds = AnswerReports(block);
    WaitForSingleObject(pong.get(), 30'000);
    return seconds;
}

int Bench(int rounds, int reports)
{
    HostFolder folder;
    const std::string reportScript = "error type=1 code=550 count=" + std::to_string(reports) + " timed=1\n";
    std::vector<double> hostRates, bareRates, hostCpuPerTrip, parentCpuPerTrip;
    for (int round = 0; round < rounds; ++round) {
        const HostRunTimes host = RunHost(folder, reportScript, round, false);
        hostRates.push_back(reports / host.seconds);
        hostCpuPerTrip.push_back(host.hostCpuMs * 1000.0 / reports);
        parentCpuPerTrip.push_back(host.parentCpuMs * 1000.0 / reports);
        bareRates.push_back(reports / PingPong(reports, round));
    }
    std::vector<double> waitingShares;
    for (int round = 0; round < 3; ++round) {
        const HostRunTimes held = RunHost(folder, "request type=2 code=835 name=locked.bin timed=1\n", 1000 + round, true);
        waitingShares.push_back(held.hostCpuMs / (held.seconds * 1000.0));
    }

    const double host = Median(hostRates);
    const double bare = Median(bareRates);
    std::printf("%-44s%8s%14s\n", "", "rounds", "median");
    std::printf("%-44s%8d%14.0f\n", "host report round trips per second", rounds, host);
    std::printf("%-44s%8d%14.0f\n", "bare ping-pong round trips per second", rounds, bare);
    std::printf("%-44s%8d%14.1f\n", "host CPU per round trip (us)", rounds, Median(hostCpuPerTrip));
    std::printf("%-44s%8d%14.1f\n", "parent CPU per round trip (us)", rounds, Median(parentCpuPerTrip));
    std::printf("%-44s%8d%13.2f%%\n", "host CPU while a query waits (of one core)", 3, 100.0 * Median(waitingShares));
    std::printf("ratio host / bare ping-pong: %.2f (target >= 0.80)\n", host / bare);
    std::printf("waiting query: %.2f%% of one core (target < 5%%), %.1f ms of CPU per second waited\n",
                100.0 * Median(waitingShares), 1000.0 * Median(waitingShares));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 4 && std::strcmp(argv[1], "--pong") == 0) {
            const std::string name = argv[2];
            return Pong(std::wstring(name.begin(), name.end()), std::atoi(argv[3]));
        }
        const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
        const int reports = argc > 2 ? std::atoi(argv[2]) : 10'000;
        if (rounds < 1 || rounds > 1000 || reports < 1 || reports > 10'000'000) {
            std::fprintf(stderr, "usage: ArcHostBench [ROUNDS 1-1000] [REPORTS 1-10000000]\n");
            return 2;
        }
        return Bench(rounds, reports);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ArcHostBench: %s\n", error.what());
        return 1;
    }
}
