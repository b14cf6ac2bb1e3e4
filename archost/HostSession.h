#pragma once
// What the library's handlers reach the parent through. The library calls a handler with its
// own record only, so the block and the parent watch are process-wide; they are set just
// before the run starts, and only the host's single thread touches them.

#include "archost/HostBlock.h"
#include "archost/StateWait.h"

#include <cstddef>
#include <cstdint>

// windows.h turns ReportEvent into the event log's ReportEventW; the host writes no event log,
// and the name belongs to the protocol here.
#ifdef ReportEvent
#undef ReportEvent
#endif

namespace archost {

class ParentWatch;

struct HostSession {
    HostBlock* block = nullptr;
    const ParentWatch* parent = nullptr;
    // The run ends Failed whatever the library returns: a file broke the path rule, the parent
    // ended or a handler failed. From then on every handler answers cancel at once and the
    // host sends nothing more.
    bool runFailed = false;
};

[[nodiscard]] HostSession& Session() noexcept;

// Copies a text into a field of the block, cut to the field and always ended by a NUL; a null
// text is copied as an empty one. Reads no more of `text` than fits.
void CopyToField(char* field, std::size_t fieldBytes, const char* text) noexcept;

// Sends a message whose data fields are written already: stores its state code, then waits for
// `reply` as the protocol says (limitMs 0: without a limit). A parent found gone fails the run.
[[nodiscard]] WaitResult SendToParent(HostState message, HostState reply, DWORD limitMs) noexcept;

// A report of kind `kind` about `text` (null: none). Whether the parent saw it is not looked at.
void ReportEvent(std::int32_t kind, const char* text) noexcept;

// The waits the protocol gives each message.
inline constexpr DWORD kNoticeWaitMs = 100;
inline constexpr DWORD kReplyWaitMs = 10'000;
inline constexpr DWORD kNoLimit = 0;

}  // namespace archost
