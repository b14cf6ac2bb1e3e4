#pragma once
// Plays the archiver parent for the archive host's tests: a folder of its own per run with the
// test host and the stand-in library beside it, the named mapping, the host process, and the
// parent's side of the protocol.

#include "archost/HostBlock.h"

#include "TestFiles.h"
#include "base/Handles.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace archost::test {

// The test host's file name, in every run's folder.
inline constexpr wchar_t kHostFileName[] = L"ArcHost64Test.exe";

// The stand-in library the tests normally put beside the host, and its variants that lack one
// export (in folders of their own under the test programs' folder).
[[nodiscard]] std::wstring StandInLibrary(const std::wstring& missingExport = L"");

// A folder of its own for one run: the test host and, unless `library` is empty, a copy of it
// as UnAceV2.Dll beside the host. The stand-in reads its script from there and records there.
class HostFolder {
public:
    explicit HostFolder(const std::wstring& library = StandInLibrary());
    [[nodiscard]] const std::wstring& path() const { return dir_.path(); }
    [[nodiscard]] std::wstring HostPath() const;
    void WriteScript(const std::string& script) const;
    // The stand-in's record, one entry per line; empty when it wrote nothing.
    [[nodiscard]] std::vector<std::string> Record() const;

private:
    kickoff::test::TempDir dir_{L"archost"};
};

// The parent's named mapping (64 KB unless told otherwise), all zeros to start with.
class ParentMapping {
public:
    explicit ParentMapping(DWORD bytes = kBlockBytes);

    [[nodiscard]] const std::wstring& name() const { return name_; }
    [[nodiscard]] HostBlock& block() const { return *static_cast<HostBlock*>(view_.get()); }
    [[nodiscard]] char* bytes() const { return static_cast<char*>(view_.get()); }

private:
    std::wstring name_;
    kickoff::UniqueHandle mapping_;
    kickoff::UniqueView view_;  // declared after the mapping: unmapped before it is closed
};

// A started program; its handle is closed on destruction (the program is ended first if it
// still runs, so a failed test leaves nothing behind).
class Process {
public:
    Process() = default;
    explicit Process(HANDLE process, DWORD id) : process_(process), id_(id) {}
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process();

    [[nodiscard]] HANDLE handle() const { return process_.get(); }
    [[nodiscard]] DWORD id() const { return id_; }
    [[nodiscard]] bool Running() const;
    // Waits for the end and returns the exit code; STILL_ACTIVE when it did not end in time.
    DWORD Wait(DWORD timeoutMs) const;
    void Kill() const;

private:
    kickoff::UniqueHandle process_;
    DWORD id_ = 0;
};

// Starts `exe` with the command line `"exe" arguments` (arguments taken as they are).
[[nodiscard]] Process StartProgram(const std::wstring& exe, const std::wstring& arguments,
                                   const std::wstring& currentFolder = L"");
// The first process named `exeName` found that `parentId` started.
[[nodiscard]] Process FindChild(DWORD parentId, const std::wstring& exeName, DWORD timeoutMs);

struct HostMessage {
    std::int32_t state = 0;
    std::int32_t code = 0;
    std::string text;         // messageText
    std::string archiveName;  // for a volume query
    std::array<std::uint32_t, 3> overwriteInfo{};
};

// How the parent answers the host's messages.
struct ParentAnswers {
    std::string password = "secret";  // written before PasswordGiven
    std::int32_t overwriteCode = 0;
    std::int32_t volumeCode = 1;
    std::string volumePath;  // written as the volume to use; empty: archiveName is left as it is
    std::function<bool(const std::string& name)> allowExtract;  // unset: every file may be extracted
    bool answerExtractQueries = true;
    bool answerNotices = true;
    // Sees each message before it is answered (e.g. to end the parent's stand-in).
    std::function<void(const HostMessage&)> onMessage;
};

// What the parent writes for the start of the run.
struct RunOrder {
    std::vector<std::string> names = {"a"};
    bool testOnly = true;
    std::string archive = "C:\\archives\\pack.ace";
    std::string destDir = "C:\\unpacked";
    bool keepPaths = true;
    std::string password;
    bool abortAtStart = false;
};

struct RunOutcome {
    std::int32_t finalState = 0;
    DWORD exitCode = STILL_ACTIVE;
    std::vector<HostMessage> messages;  // progress states (never waited for) are left out
    std::vector<std::string> record;    // the stand-in's record
};

// Writes the fields of the start order (archiveName, testOnly, destDir, keepPaths, password,
// and abort if asked), not the state.
void WriteStartFields(HostBlock& block, const RunOrder& order);

// The names in the parent's list form: each ended by a NUL, then one more NUL.
[[nodiscard]] std::string ListBytes(const std::vector<std::string>& names);

// The stand-in's lines for the library's events: those after its test or extract line, without
// the closing result line.
[[nodiscard]] std::vector<std::string> EventLines(const std::vector<std::string>& record);
// The value of `key` ("key=value") in the first record line that begins with `prefix`; empty
// when there is no such line or key.
[[nodiscard]] std::string RecordValue(const std::vector<std::string>& record, const std::string& prefix,
                                      const std::string& key);

// One host in its folder, talking to this test through its mapping.
class HostRun {
public:
    explicit HostRun(const std::wstring& library = StandInLibrary());

    HostFolder folder;
    ParentMapping mapping;
    Process host;

    [[nodiscard]] HostBlock& block() const { return mapping.block(); }
    // Starts the host with the mapping's name (or `arguments` as given).
    void Start(const std::wstring& currentFolder = L"");
    void StartWith(const std::wstring& arguments, const std::wstring& currentFolder = L"");
    // Waits until `state` stands in the block (true), or the host has ended or time is up (false).
    [[nodiscard]] bool WaitForHost(HostState state, DWORD timeoutMs = 15'000) const;
    // Posts the list bytes (at offset 4) and ListPosted; waits for ListTaken.
    [[nodiscard]] bool PostList(const std::string& listBytes);
    // Writes the start fields and Start.
    void PostStart(const RunOrder& order);
    // Answers the host's messages until it writes a final state (NoLibrary, Failed, Done) or
    // ends; then waits for its end. `lastWritten` is the state this side wrote last.
    RunOutcome Serve(const ParentAnswers& answers = {}, DWORD timeoutMs = 30'000,
                     std::int32_t lastWritten = Code(HostState::Start));
    // The whole run: start, Ready, the list, Start, then Serve.
    RunOutcome Run(const RunOrder& order = {}, const ParentAnswers& answers = {});
};

}  // namespace archost::test
