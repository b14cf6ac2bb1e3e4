/*
 * Each report writes its data fields into the shared block before the state code that announces
 * them, then waits for the parent's answer. Both senders dereference the session's block, so it
 * must be set first.
 */
#include "archost/HostSession.h"

#include <cstring>

namespace archost {

HostSession& Session() noexcept
{
    static HostSession session;
    return session;
}

void CopyToField(char* field, std::size_t fieldBytes, const char* text) noexcept
{
    // One byte stays free for the NUL, so fieldBytes must be at least 1: "abcdef" into 4 bytes
    // gives length 3 and the NUL at index 3.
    const std::size_t length = text != nullptr ? strnlen(text, fieldBytes - 1) : 0;
    std::memcpy(field, text != nullptr ? text : "", length);
    field[length] = '\0';
}

WaitResult SendToParent(HostState message, HostState reply, DWORD limitMs) noexcept
{
    HostSession& session = Session();
    StoreState(*session.block, message);
    const WaitResult result = WaitForState(*session.block, Code(reply), limitMs, true, session.parent);
    // A timeout leaves runFailed as it was; the caller decides from the result.
    if (result == WaitResult::ParentGone) {
        session.runFailed = true;
    }
    return result;
}

void ReportEvent(std::int32_t kind, const char* text) noexcept
{
    HostBlock& block = *Session().block;
    block.code = kind;
    CopyToField(block.messageText, sizeof(block.messageText), text);
    // Though the result is dropped, a parent found gone still sets runFailed.
    static_cast<void>(SendToParent(HostState::Report, HostState::ReportSeen, kReplyWaitMs));
}

}  // namespace archost
