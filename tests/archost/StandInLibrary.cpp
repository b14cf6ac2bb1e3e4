// Stands in for the closed ACE library in the host's tests (built as UnAceV2.Dll for x64).
// It exports the library's five functions, replays a script of library events through the
// handlers the host gave it at initialisation, and records what the host handed over and what
// each handler answered. Script and record lie beside the DLL: UnAceV2.script, UnAceV2.record.
//
// Script, one event per line, "handler key=value ...", texts in the escaped form of
// RecordText.h:
//   info|error|request|state type=T code=C [op=N] [name=X] [dest=X] [path=X] [flag=N]
//                            [words=A,B,C] [progress=V32,V48,V8,V24] [count=N] [file=none]
//                            [timed=1: the handler's CPU and wall time are recorded]
//   raise | fault            a structured exception inside the library's call
//   result N                 what the test or extract call returns (default 0)
//   init raise | init fault  the same inside ACEInitDll
// Record, one line per step:
//   load
//   init settings=A,B buffer=N password=null|"X" empty="X" handlers=N zeroed=yes|no
//   test archive="X" names="X" flag=N password@OFFSET="X" zeroed=yes|no
//   extract archive="X" names="X" flag=N dest@OFFSET="X" withoutPaths=N password@OFFSET="X" zeroed=yes|no
//   HANDLER TYPE CODE [xCOUNT] -> ANSWER [path="X"] [password=null|"X"] [cpu=MS wall=MS]
//   result N
// OFFSET is where a pointer points, counted from the archive text the call was given (the
// host hands over pointers into its block, where the archive text is the first field).
#include "archost/AceRecords.h"
#include "base/Handles.h"

#include "RecordText.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace archost;
using archost::test::EscapeBytes;
using archost::test::UnescapeBytes;

namespace {

HMODULE g_module = nullptr;
AceInitRecord g_init{};
std::vector<std::string> g_script;

std::wstring BesideDll(const wchar_t* file)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(g_module, path, MAX_PATH);
    std::wstring text = path;
    return text.substr(0, text.find_last_of(L'\\') + 1) + file;
}

void Record(const std::string& line)
{
    const kickoff::UniqueFile file(CreateFileW(BesideDll(L"UnAceV2.record").c_str(), FILE_APPEND_DATA,
                                               FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return;
    }
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void ReadScript()
{
    g_script.clear();
    std::string text;
    {
        const kickoff::UniqueFile file(CreateFileW(BesideDll(L"UnAceV2.script").c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                   nullptr));
        if (!file) {
            return;
        }
        char chunk[4096];
        DWORD read = 0;
        while (ReadFile(file.get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) {
            text.append(chunk, read);
        }
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            g_script.push_back(line);
        }
    }
}

std::string Quoted(const char* text)
{
    return text == nullptr ? std::string("null") : archost::test::QuotedBytes(text);
}

// Where `pointer` points, from the archive text, and the text there.
std::string Located(const char* archive, const char* pointer)
{
    const std::intptr_t offset = pointer - archive;
    const std::string where = offset >= 0 && offset < 0x10000 ? std::to_string(offset) : std::string("other");
    return "@" + where + "=" + Quoted(pointer);
}

// True when a field the host does not use was left zero, as the host zero-fills its records.
template <typename Record, typename Field>
bool Zeroed(const Record& record, const Field Record::*field)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&(record.*field));
    for (std::size_t i = 0; i < sizeof(Field); ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

void RaiseOrFault(const std::string& what)
{
    Record(what);
    if (what == "raise") {
        RaiseException(0xE0A0C0DE, 0, 0, nullptr);
    } else {
        *static_cast<volatile int*>(nullptr) = 1;
    }
}

struct Event {
    std::string handler;
    std::uint32_t type = 0;
    std::uint32_t code = 0;
    std::uint32_t operation = 0;
    std::string name;
    std::string dest;
    std::string path;
    bool hasPath = false;
    std::uint32_t flag = 0;
    std::uint32_t words[3] = {};
    std::uint64_t progress[4] = {};
    unsigned count = 1;
    bool noFile = false;
    bool timed = false;
};

// CPU time (kernel and user) of this process so far, in milliseconds.
double ProcessCpuMs()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ms = [](const FILETIME& t) {
        return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10'000.0;
    };
    return ms(kernel) + ms(user);
}

Event ParseEvent(const std::string& line)
{
    std::istringstream tokens(line);
    Event event;
    tokens >> event.handler;
    for (std::string token; tokens >> token;) {
        const std::size_t equals = token.find('=');
        const std::string key = token.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : UnescapeBytes(token.substr(equals + 1));
        const auto number = [&] { return static_cast<std::uint32_t>(std::stoul(value)); };
        if (key == "type") {
            event.type = number();
        } else if (key == "code") {
            event.code = number();
        } else if (key == "op") {
            event.operation = number();
        } else if (key == "name") {
            event.name = value;
        } else if (key == "dest") {
            event.dest = value;
        } else if (key == "path") {
            event.path = value;
            event.hasPath = true;
        } else if (key == "flag") {
            event.flag = number();
        } else if (key == "count") {
            event.count = number();
        } else if (key == "timed") {
            event.timed = value == "1";
        } else if (key == "file") {
            event.noFile = value == "none";
        } else if (key == "words" || key == "progress") {
            std::istringstream parts(value);
            std::string part;
            for (int i = 0; i < (key == "words" ? 3 : 4) && std::getline(parts, part, ','); ++i) {
                if (key == "words") {
                    event.words[i] = static_cast<std::uint32_t>(std::stoul(part));
                } else {
                    event.progress[i] = std::stoull(part);
                }
            }
        }
    }
    return event;
}

// Plays the script through the handlers; returns what the call returns.
int Replay(const char* archive)
{
    AceGlobalData global{};
    global.password = g_init.password;
    int result = 0;
    for (const std::string& line : g_script) {
        if (line.rfind("init ", 0) == 0) {
            continue;
        }
        if (line == "raise" || line == "fault") {
            RaiseOrFault(line);
            continue;
        }
        if (line.rfind("result ", 0) == 0) {
            result = std::stoi(line.substr(7));
            continue;
        }
        const Event scripted = ParseEvent(line);
        AceHandler handler = scripted.handler == "info"      ? g_init.infoHandler
                             : scripted.handler == "error"   ? g_init.errorHandler
                             : scripted.handler == "request" ? g_init.requestHandler
                                                             : g_init.stateHandler;
        // The library's own texts: the archive path has room for 2048 bytes, as the host
        // relies on when it writes a changed volume path back.
        std::vector<char> archivePath(2048, '\0');
        const std::string pathText = scripted.hasPath ? scripted.path : std::string(archive);
        std::memcpy(archivePath.data(), pathText.data(), std::min<std::size_t>(pathText.size(), 2047));
        std::vector<char> name(scripted.name.begin(), scripted.name.end());
        name.push_back('\0');
        std::vector<char> dest(scripted.dest.begin(), scripted.dest.end());
        dest.push_back('\0');
        AceArchiveData archiveData{archivePath.data()};
        AceFileData file{};
        file.name = name.data();
        file.destName = dest.data();
        std::memcpy(file.overwriteInfo, scripted.words, sizeof(file.overwriteInfo));
        AceProgressData progress{};
        const std::size_t slots[4] = {32, 48, 8, 24};
        for (int i = 0; i < 4; ++i) {
            progress.counters[slots[i] / 8] = scripted.progress[i];
        }
        AceEvent event{};
        event.type = scripted.type;
        event.code = scripted.code;
        event.operation = scripted.operation;
        event.global = &global;
        event.archive = &archiveData;
        event.file = scripted.noFile ? nullptr : &file;
        if (scripted.type == kProgressEvent) {
            event.progress = &progress;
        } else {
            event.crcPassed = scripted.flag;
        }
        int answer = 0;
        const double cpuBefore = ProcessCpuMs();
        const DWORD wallBefore = GetTickCount();
        for (unsigned i = 0; i < scripted.count; ++i) {
            answer = handler(&event);
        }
        const double cpuMs = ProcessCpuMs() - cpuBefore;
        const DWORD wallMs = GetTickCount() - wallBefore;
        std::string recorded = scripted.handler + " " + std::to_string(scripted.type) + " " + std::to_string(scripted.code);
        if (scripted.count != 1) {
            recorded += " x" + std::to_string(scripted.count);
        }
        recorded += " -> " + std::to_string(answer);
        if (scripted.handler == "request" && scripted.code == kVolumeRequest) {
            recorded += " path=" + Quoted(archivePath.data());
        }
        if (scripted.handler == "request" && scripted.code == kPasswordRequest) {
            recorded += " password=" + Quoted(global.password);
        }
        if (scripted.timed) {
            recorded += " cpu=" + std::to_string(static_cast<long>(cpuMs)) + " wall=" + std::to_string(wallMs);
        }
        Record(recorded);
    }
    Record("result " + std::to_string(result));
    return result;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        Record("load");
    }
    return TRUE;
}

__declspec(dllexport) int WINAPI ACEInitDll(AceInitRecord* init)
{
    g_init = *init;
    ReadScript();
    const bool zeroed = g_init.reserved0 == 0 && g_init.reserved20 == 0 && Zeroed(g_init, &AceInitRecord::reserved28) &&
                        Zeroed(g_init, &AceInitRecord::reserved100) && Zeroed(g_init, &AceInitRecord::reserved192);
    const int handlers = (init->infoHandler != nullptr) + (init->errorHandler != nullptr) +
                         (init->requestHandler != nullptr) + (init->stateHandler != nullptr);
    Record("init settings=" + std::to_string(init->settingAt4) + "," + std::to_string(init->settingAt8) +
           " buffer=" + std::to_string(init->bufferBytes) + (init->buffer != nullptr ? "" : "(null)") +
           " password=" + Quoted(init->password) + " empty=" + Quoted(init->emptyText) +
           " handlers=" + std::to_string(handlers) + " zeroed=" + (zeroed ? "yes" : "no"));
    for (const std::string& line : g_script) {
        if (line == "init raise" || line == "init fault") {
            RaiseOrFault(line.substr(5));
        }
    }
    return 0;
}

#ifndef STANDIN_WITHOUT_ACEReadArchiveData
__declspec(dllexport) int WINAPI ACEReadArchiveData(const char*, void*)
{
    Record("ACEReadArchiveData called");
    return 0;
}
#endif

__declspec(dllexport) int WINAPI ACEList(const char*, void*)
{
    Record("ACEList called");
    return 0;
}

__declspec(dllexport) int WINAPI ACETest(const char* archive, AceTestRecord* test)
{
    const bool zeroed = Zeroed(*test, &AceTestRecord::reserved16) && Zeroed(*test, &AceTestRecord::reserved84);
    Record("test archive=" + Quoted(archive) + " names=" + Quoted(test->names) + " texts=" + Quoted(test->emptyText0) +
           "," + Quoted(test->emptyText8) + " flag=" + std::to_string(test->flagAt12) + " password" +
           Located(archive, test->password) + " zeroed=" + (zeroed ? "yes" : "no"));
    return Replay(archive);
}

#ifndef STANDIN_WITHOUT_ACEExtract
__declspec(dllexport) int WINAPI ACEExtract(const char* archive, AceExtractRecord* extract)
{
    const bool zeroed = Zeroed(*extract, &AceExtractRecord::reserved16) && Zeroed(*extract, &AceExtractRecord::reserved92);
    Record("extract archive=" + Quoted(archive) + " names=" + Quoted(extract->names) + " texts=" +
           Quoted(extract->emptyText0) + "," + Quoted(extract->emptyText8) + " flag=" +
           std::to_string(extract->flagAt12) + " dest" + Located(archive, extract->destDir) +
           " withoutPaths=" + std::to_string(extract->withoutPaths) + " password" + Located(archive, extract->password) +
           " zeroed=" + (zeroed ? "yes" : "no"));
    return Replay(archive);
}
#endif

}  // extern "C"
