#include "archost/AceHandlers.h"

#include "archost/HostSession.h"

#include <cstring>
#include <iterator>

namespace archost {

namespace {

// A file whose name and destination folder together reach this many characters ends the run.
constexpr std::size_t kPathLimit = 260;

// The password the parent gives after a query. The library keeps a pointer to it, so it lives
// until the process ends.
char g_password[kPasswordField];

// The error events that are passed on, as reports of a kind.
struct ErrorReport {
    std::uint32_t type;
    std::uint32_t code;
    std::int32_t kind;
};
constexpr ErrorReport kErrorReports[] = {
    {kGlobalEvent, 512, 7},
    {kArchiveEvent, 550, 0},
    {kArchiveEvent, 552, 2},
    {kArchiveEvent, 556, 4},
    {kArchiveEvent, 559, 4},
    {kArchiveEvent, 561, 5},
    {kFileEvent, 576, 1},
    {kFileEvent, 582, 1},
    {kFileEvent, 588, 1},
    {kFileEvent, 580, 3},
    {kFileEvent, 587, 3},
    {kFileEvent, 586, 5},
};

char* ArchivePath(const AceEvent& event) noexcept
{
    return event.archive != nullptr ? event.archive->path : nullptr;
}

const char* FileName(const AceEvent& event) noexcept
{
    return event.file != nullptr && event.file->name != nullptr ? event.file->name : "";
}

// Runs a handler's body behind the barrier the library's frames need: nothing is thrown into
// them. Once the run has failed the library is only told to stop, and nothing more is sent.
template <typename Body>
int Answer(AceEvent* event, Body body) noexcept
{
    HostSession& session = Session();
    if (session.runFailed || session.block == nullptr || event == nullptr) {
        return kAnswerCancel;
    }
    try {
        const int answer = body(*event, *session.block);
        return session.runFailed ? kAnswerCancel : answer;
    } catch (...) {
        session.runFailed = true;
        return kAnswerCancel;
    }
}

// A notice is not waited for beyond its short limit: the library goes on either way.
int NoticeAnswer(WaitResult result) noexcept
{
    return result == WaitResult::ParentGone ? kAnswerCancel : kAnswerGoOn;
}

bool IsSeparator(char c) noexcept
{
    return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A part of a name that may come out as ".." once the library builds the path: the system
// trims trailing dots and blanks from each part, so ".. " and "..." name the parent folder
// too. Every part made only of dots and blanks with at least two dots counts, whatever the
// system makes of it; ".", ". " and a part without dots cannot come out as "..".
bool MayNameParent(const char* part, const char* end) noexcept
{
    int dots = 0;
    for (const char* at = part; at != end; ++at) {
        if (*at == '.') {
            ++dots;
        } else if (*at != ' ') {
            return false;
        }
    }
    return dots >= 2;
}

// Names that would put a file outside the destination folder: rooted ones (UNC paths among
// them), those that climb out with a part that may name the parent folder before a
// separator, and drive-qualified ones, which name another folder whatever the destination
// ("C:\x") or one relative to that drive's current folder ("C:x"). Backslash and slash count
// alike everywhere. The last part is the file's own name: "dir\.." climbs nowhere.
bool LeavesDestination(const char* name) noexcept
{
    if (IsSeparator(name[0])) {
        return true;
    }
    if (IsAsciiLetter(name[0]) && name[1] == ':') {
        return true;
    }
    const char* part = name;
    for (const char* at = name; *at != '\0'; ++at) {
        if (!IsSeparator(*at)) {
            continue;
        }
        if (MayNameParent(part, at)) {
            return true;
        }
        part = at + 1;
    }
    return false;
}

int OnExtractStart(const char* name, HostBlock& block) noexcept
{
    if (LeavesDestination(name)) {
        return kAnswerCancel;
    }
    CopyToField(block.messageText, sizeof(block.messageText), name);
    const WaitResult asked = SendToParent(HostState::ExtractQuery, HostState::ExtractAnswer, kReplyWaitMs);
    if (asked == WaitResult::TimedOut) {
        // A parent that does not answer is taken to want the run stopped.
        SetAbort(block);
        return kAnswerCancel;
    }
    if (asked != WaitResult::Seen || block.code == 0) {
        return kAnswerCancel;
    }
    CopyToField(block.messageText, sizeof(block.messageText), name);
    return NoticeAnswer(SendToParent(HostState::FileExtract, HostState::NoticeSeen, kNoticeWaitMs));
}

int OnFileStart(const AceEvent& event, HostBlock& block) noexcept
{
    const char* name = FileName(event);
    // The library would build a path the system cannot take. The whole run fails, and the
    // library is only told to stop: nothing may be thrown through its frames.
    if (strnlen(name, kPathLimit) + strnlen(block.destDir, sizeof(block.destDir)) >= kPathLimit) {
        Session().runFailed = true;
        return kAnswerCancel;
    }
    switch (event.operation) {
    case 1:
    case 2:
        CopyToField(block.messageText, sizeof(block.messageText), name);
        return NoticeAnswer(SendToParent(event.operation == 1 ? HostState::FileOp1 : HostState::FileOp2,
                                         HostState::NoticeSeen, kNoticeWaitMs));
    case 3:
        return OnExtractStart(name, block);
    default:
        return kAnswerGoOn;
    }
}

void CopyProgress(const AceProgressData& progress, HostBlock& block) noexcept
{
    for (std::size_t i = 0; i < std::size(kProgressOffsets); ++i) {
        static_assert(kProgressOffsets[0] % 8 == 0 && kProgressOffsets[1] % 8 == 0 && kProgressOffsets[2] % 8 == 0 &&
                      kProgressOffsets[3] % 8 == 0);
        block.progress[i] = progress.counters[kProgressOffsets[i] / 8];
    }
}

int OnVolumeRequest(const AceEvent& event, HostBlock& block) noexcept
{
    char* path = ArchivePath(event);
    if (path == nullptr) {
        return kAnswerCancel;
    }
    CopyToField(block.archiveName, sizeof(block.archiveName), path);
    if (SendToParent(HostState::VolumeQuery, HostState::VolumeAnswer, kNoLimit) != WaitResult::Seen) {
        return kAnswerCancel;
    }
    if (block.code != 0) {
        // The library's path text has room for a whole archiveName field.
        CopyToField(path, kTextField, block.archiveName);
        return kAnswerGoOn;
    }
    ReportEvent(0, path);
    return kAnswerCancel;
}

int OnOverwriteRequest(const AceEvent& event, HostBlock& block) noexcept
{
    if (event.file == nullptr) {
        return kAnswerCancel;
    }
    CopyToField(block.messageText, sizeof(block.messageText), event.file->destName);
    std::memcpy(block.overwriteInfo, event.file->overwriteInfo, sizeof(block.overwriteInfo));
    if (SendToParent(HostState::OverwriteQuery, HostState::OverwriteAnswer, kNoLimit) != WaitResult::Seen) {
        return kAnswerCancel;
    }
    switch (block.code) {
    case 1:
        return kAnswerNo;
    case 6:
        SetAbort(block);
        return kAnswerCancel;
    default:
        return kAnswerGoOn;
    }
}

int OnPasswordRequest(const AceEvent& event, HostBlock& block) noexcept
{
    CopyToField(block.messageText, sizeof(block.messageText), FileName(event));
    if (SendToParent(HostState::PasswordQuery, HostState::PasswordGiven, kNoLimit) != WaitResult::Seen) {
        return kAnswerCancel;
    }
    CopyToField(g_password, sizeof(g_password), block.password);
    if (event.global != nullptr) {
        event.global->password = g_password;
    }
    return kAnswerGoOn;
}

}  // namespace

int WINAPI OnInfoEvent(AceEvent*)
{
    return kAnswerGoOn;
}

int WINAPI OnErrorEvent(AceEvent* event)
{
    return Answer(event, [](const AceEvent& e, HostBlock&) {
        for (const ErrorReport& report : kErrorReports) {
            if (report.type == e.type && report.code == e.code) {
                ReportEvent(report.kind, e.type == kArchiveEvent ? ArchivePath(e)
                                         : e.type == kFileEvent  ? FileName(e)
                                                                 : nullptr);
                return kAnswerGoOn;
            }
        }
        return kAnswerCancel;
    });
}

int WINAPI OnRequestEvent(AceEvent* event)
{
    return Answer(event, [](const AceEvent& e, HostBlock& block) {
        if (e.type == kArchiveEvent && e.code == kVolumeRequest) {
            return OnVolumeRequest(e, block);
        }
        if (e.type == kFileEvent && e.code == kOverwriteRequest) {
            return OnOverwriteRequest(e, block);
        }
        if (e.type == kFileEvent && e.code == kPasswordRequest) {
            return OnPasswordRequest(e, block);
        }
        return kAnswerCancel;
    });
}

int WINAPI OnStateEvent(AceEvent* event)
{
    return Answer(event, [](const AceEvent& e, HostBlock& block) {
        if (AbortSet(block)) {
            return kAnswerCancel;
        }
        if (e.type == kFileEvent && e.code == kFileStart) {
            return OnFileStart(e, block);
        }
        if (e.type == kProgressEvent && e.code == kProgressUpdate && e.progress != nullptr) {
            CopyProgress(*e.progress, block);
            StoreState(block, HostState::Progress);  // not waited for
        } else if (e.type == kCrcEvent && e.code == kCrcChecked && e.crcPassed == 0) {
            ReportEvent(6, FileName(e));
        }
        return kAnswerGoOn;
    });
}

}  // namespace archost
