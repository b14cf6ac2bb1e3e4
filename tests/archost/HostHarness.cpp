/*
 * Drives one run of the archive host from the parent's side. A run copies the host program and, if
 * wanted, a library into a folder, creates a named mapping, starts the host with the mapping's
 * name and exchanges messages through the block at its start. The state field paces the exchange:
 * one side fills the other fields first and stores the state last, and the other side polls the
 * state. The order is therefore start, wait for Ready, post the list, wait for ListTaken, post the
 * start fields, then serve messages until a final state or the host's end.
 */
#include "HostHarness.h"

#include "RecordText.h"
#include "StartedPrograms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace archost::test {

using kickoff::test::ProgramDir;
using kickoff::test::ReadBytes;
using kickoff::test::WriteBytes;

namespace {

// Together with the process id this keeps mapping names distinct, both within one test program and
// between programs running at the same time.
std::atomic<unsigned> g_mappingCounter{0};

bool IsFinal(std::int32_t state)
{
    return state == Code(HostState::NoLibrary) || state == Code(HostState::Failed) || state == Code(HostState::Done);
}

void WriteText(char* field, std::size_t fieldBytes, const std::string& text)
{
    // Equal length is refused too, because the terminating NUL needs a byte: an 8-byte field takes
    // at most 7 characters.
    if (text.size() >= fieldBytes) {
        throw std::invalid_argument("text does not fit its field");
    }
    std::memcpy(field, text.c_str(), text.size() + 1);
}

std::string FieldText(const char* field, std::size_t fieldBytes)
{
    // Bounded by the field size, so a field filled to its last byte without a NUL is still read
    // within its limits.
    return std::string(field, strnlen(field, fieldBytes));
}

}  // namespace

std::wstring StandInLibrary(const std::wstring& missingExport)
{
    return missingExport.empty() ? ProgramDir() + L"UnAceV2.Dll"
                                 : ProgramDir() + L"standin-without-" + missingExport + L"\\UnAceV2.Dll";
}

HostFolder::HostFolder(const std::wstring& library)
{
    if (!CopyFileW((ProgramDir() + kHostFileName).c_str(), HostPath().c_str(), FALSE)) {
        throw std::runtime_error("cannot copy the test host");
    }
    if (!library.empty() && !CopyFileW(library.c_str(), (dir_ / L"UnAceV2.Dll").c_str(), FALSE)) {
        throw std::runtime_error("cannot copy the stand-in library");
    }
}

std::wstring HostFolder::HostPath() const
{
    return dir_ / kHostFileName;
}

void HostFolder::WriteScript(const std::string& script) const
{
    WriteBytes(dir_ / L"UnAceV2.script", script);
}

std::vector<std::string> HostFolder::Record() const
{
    std::vector<std::string> lines;
    if (!kickoff::test::FileExists(dir_ / L"UnAceV2.record")) {
        return lines;
    }
    const std::string text = ReadBytes(dir_ / L"UnAceV2.record");
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // For a last line without a newline, end is npos and the count is huge, but substr stops
        // at the end of the text. "a\nb\n" gives "a" and "b", with no empty entry after the final
        // newline.
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

ParentMapping::ParentMapping(DWORD bytes)
{
    // CreateFileMappingW opens an existing mapping when the name is already in use, so a repeated
    // name would make two runs share one block.
    name_ = L"Local\\ArcHostTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(g_mappingCounter++);
    mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes, name_.c_str()));
    if (!mapping_) {
        throw std::runtime_error("cannot create the mapping");
    }
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, bytes));
    if (!view_) {
        throw std::runtime_error("cannot map the mapping");
    }
}

Process::Process(Process&& other) noexcept : process_(std::move(other.process_)), id_(std::exchange(other.id_, 0)) {}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        // The program held so far is ended before its handle is replaced; afterwards nothing here
        // could stop it.
        Kill();
        process_ = std::move(other.process_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

Process::~Process()
{
    Kill();
}

bool Process::Running() const
{
    // A zero timeout makes this a poll: WAIT_TIMEOUT means the process has not ended yet. An empty
    // Process counts as not running.
    return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

DWORD Process::Wait(DWORD timeoutMs) const
{
    // An empty Process gives STILL_ACTIVE as well, so that value doesn't prove that a program was
    // started.
    if (!process_ || WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) {
        return STILL_ACTIVE;
    }
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

void Process::Kill() const
{
    if (Running()) {
        TerminateProcess(process_.get(), 99);
        // TerminateProcess only initiates the end, so this waits up to five seconds for it. The
        // handle stays open, and a later Wait can still read exit code 99.
        WaitForSingleObject(process_.get(), 5'000);
    }
}

Process StartProgram(const std::wstring& exe, const std::wstring& arguments, const std::wstring& currentFolder)
{
    // Kept in a modifiable string because CreateProcessW may write to its command line buffer. The
    // quotes keep a path with spaces together as the first argument.
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    kickoff::UniqueProcessInfo started;
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        currentFolder.empty() ? nullptr : currentFolder.c_str(), &startup, started.put())) {
        throw std::runtime_error("cannot start " + kickoff::test::Narrow(exe));
    }
    started.closeThread();
    const DWORD id = started.processId();
    // release() hands the process handle over to the returned Process, which closes it from then
    // on.
    return Process(started.release().hProcess, id);
}

Process FindChild(DWORD parentId, const std::wstring& exeName, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    // Looks at least once, even with a timeout of 0, and tries again when a child was listed but
    // could not be opened. The unsigned tick difference stays right when GetTickCount wraps.
    do {
        const std::vector<DWORD> children = kickoff::test::ChildProcessIds(parentId, exeName);
        if (!children.empty()) {
            // The rights match what Process does with the handle: waiting, reading the exit code
            // and terminating.
            const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                                               FALSE, children.front());
            if (process != nullptr) {
                return Process(process, children.front());
            }
        }
        Sleep(10);
    } while (GetTickCount() - start < timeoutMs);
    return Process();
}

std::string ListBytes(const std::vector<std::string>& names)
{
    std::string bytes;
    for (const std::string& name : names) {
        bytes += name;
        bytes += '\0';
    }
    // {"a", "b"} becomes a NUL b NUL NUL; an empty list is a single NUL.
    bytes += '\0';
    return bytes;
}

std::vector<std::string> EventLines(const std::vector<std::string>& record)
{
    std::vector<std::string> lines;
    bool inCall = false;
    for (const std::string& line : record) {
        if (line.rfind("test ", 0) == 0 || line.rfind("extract ", 0) == 0) {
            // Stays set to the end of the record, so lines before the first call, such as load and
            // init, are dropped.
            inCall = true;
        } else if (inCall && line.rfind("result ", 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string RecordValue(const std::vector<std::string>& record, const std::string& prefix, const std::string& key)
{
    for (const std::string& line : record) {
        if (line.rfind(prefix, 0) != 0) {
            continue;
        }
        // The leading space makes the key match as a whole word: "flag" is not found inside
        // "xflag=1".
        const std::string marker = " " + key + "=";
        const std::size_t at = line.find(marker);
        if (at == std::string::npos) {
            // The first line with the prefix decides; later ones are not searched when it lacks
            // the key.
            return {};
        }
        const std::size_t from = at + marker.size();
        // In "init settings=1,2 buffer=64", key "settings" gives "1,2", up to the next space. For
        // "buffer" no space follows, and substr runs to the end of the line.
        return line.substr(from, line.find(' ', from) - from);
    }
    return {};
}

// Members are destroyed in reverse order of declaration, so the host is ended before its mapping
// and folder go.
HostRun::HostRun(const std::wstring& library) : folder(library) {}

void HostRun::Start(const std::wstring& currentFolder)
{
    StartWith(mapping.name(), currentFolder);
}

void HostRun::StartWith(const std::wstring& arguments, const std::wstring& currentFolder)
{
    // If an earlier host still runs, the move assignment ends it once the new one has started.
    host = StartProgram(folder.HostPath(), arguments, currentFolder);
}

bool HostRun::WaitForHost(HostState state, DWORD timeoutMs) const
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        const std::int32_t now = LoadState(block());
        if (now == Code(state)) {
            return true;
        }
        if (!host.Running()) {
            // The host may have written the state and ended between the load above and the check,
            // so the block is read once more.
            return LoadState(block()) == Code(state);
        }
        // Gives up the time slice without a real pause, so short-lived states are less likely to
        // be missed.
        Sleep(0);
    }
    return false;
}

bool HostRun::PostList(const std::string& listBytes)
{
    if (kNameListOffset + listBytes.size() > kBlockBytes) {
        throw std::invalid_argument("list does not fit the block");
    }
    std::memcpy(mapping.bytes() + kNameListOffset, listBytes.data(), listBytes.size());
    // Stored after the bytes are in place, since this state tells the host that the list can be
    // read.
    StoreState(block(), HostState::ListPosted);
    return WaitForHost(HostState::ListTaken);
}

void WriteStartFields(HostBlock& block, const RunOrder& order)
{
    WriteText(block.archiveName, sizeof(block.archiveName), order.archive);
    block.testOnly = order.testOnly ? 1 : 0;
    WriteText(block.destDir, sizeof(block.destDir), order.destDir);
    block.keepPaths = order.keepPaths ? 1 : 0;
    WriteText(block.password, sizeof(block.password), order.password);
    if (order.abortAtStart) {
        SetAbort(block);
    }
}

void HostRun::PostStart(const RunOrder& order)
{
    WriteStartFields(block(), order);
    StoreState(block(), HostState::Start);
}

RunOutcome HostRun::Serve(const ParentAnswers& answers, DWORD timeoutMs, std::int32_t lastWritten)
{
    RunOutcome outcome;
    HostBlock& b = block();
    const DWORD start = GetTickCount();
    // The last state this side dealt with: what it wrote itself (Start, to begin with), or a
    // host message it leaves unanswered. Anything else the host writes is a new message.
    std::int32_t handled = lastWritten;
    for (;;) {
        const std::int32_t state = LoadState(b);
        if (IsFinal(state)) {
            break;
        }
        if (state == handled) {
            // A host that writes its last state and ends just after the load above also leaves
            // here; the state is read again after the loop.
            if (!host.Running()) {
                break;
            }
            if (GetTickCount() - start >= timeoutMs) {
                ADD_FAILURE() << "the host did not end its run; last state " << state;
                host.Kill();
                break;
            }
            Sleep(0);
            continue;
        }
        // A message left unanswered stays the handled state, so the loop waits for the next
        // change. After a reply the reply takes that place, so a second FileExtract following
        // NoticeSeen counts as new.
        handled = state;
        // Copied before any reply is stored, because the answers below reuse fields such as code
        // and archiveName.
        HostMessage message;
        message.state = state;
        message.code = b.code;
        message.text = FieldText(b.messageText, sizeof(b.messageText));
        message.archiveName = FieldText(b.archiveName, sizeof(b.archiveName));
        std::memcpy(message.overwriteInfo.data(), b.overwriteInfo, sizeof(b.overwriteInfo));
        if (state != Code(HostState::Progress)) {
            outcome.messages.push_back(message);
        }
        if (answers.onMessage) {
            answers.onMessage(message);
        }
        // Zero means no reply: the block's state is left as the host wrote it.
        std::int32_t reply = 0;
        switch (static_cast<HostState>(state)) {
        case HostState::FileOp1:
        case HostState::FileOp2:
        case HostState::FileExtract:
            reply = answers.answerNotices ? Code(HostState::NoticeSeen) : 0;
            break;
        case HostState::Report:
            reply = Code(HostState::ReportSeen);
            break;
        case HostState::PasswordQuery:
            // Written whole, also past 127 bytes: the host must cut what it takes.
            std::memset(b.password, 0, sizeof(b.password));
            std::memcpy(b.password, answers.password.data(), std::min(answers.password.size(), sizeof(b.password)));
            reply = Code(HostState::PasswordGiven);
            break;
        case HostState::OverwriteQuery:
            b.code = answers.overwriteCode;
            reply = Code(HostState::OverwriteAnswer);
            break;
        case HostState::VolumeQuery:
            if (!answers.volumePath.empty()) {
                WriteText(b.archiveName, sizeof(b.archiveName), answers.volumePath);
            }
            b.code = answers.volumeCode;
            reply = Code(HostState::VolumeAnswer);
            break;
        case HostState::ExtractQuery:
            if (answers.answerExtractQueries) {
                // Without a callback each file is allowed. The answer is 1 to extract and 0 to
                // refuse.
                b.code = !answers.allowExtract || answers.allowExtract(message.text) ? 1 : 0;
                reply = Code(HostState::ExtractAnswer);
            }
            break;
        default:
            break;
        }
        if (reply != 0) {
            // Comes after the answer's fields are written, so the host finds them complete when it
            // sees the reply.
            StoreState(b, reply);
            handled = reply;
        }
    }
    outcome.finalState = LoadState(b);
    outcome.exitCode = host.Wait(10'000);
    // Read after waiting for the host's end, so that lines written late in the run are included.
    outcome.record = folder.Record();
    return outcome;
}

RunOutcome HostRun::Run(const RunOrder& order, const ParentAnswers& answers)
{
    Start();
    if (!WaitForHost(HostState::Ready)) {
        ADD_FAILURE() << "the host did not report Ready; state " << LoadState(block());
        // A failed step still goes through Serve, so the caller gets the final state, exit code
        // and record. With NoLibrary in the block, for example, the loop ends at once.
        return Serve(answers);
    }
    if (!PostList(ListBytes(order.names))) {
        ADD_FAILURE() << "the host did not take the list; state " << LoadState(block());
        return Serve(answers);
    }
    PostStart(order);
    return Serve(answers);
}

}  // namespace archost::test
