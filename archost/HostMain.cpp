#include "archost/HostMain.h"

#include "archost/AceLibrary.h"
#include "archost/HostSession.h"
#include "archost/NameList.h"
#include "archost/ParentWatch.h"

#include <windows.h>

#include <vector>

namespace archost {

namespace {

constexpr std::size_t kMappingNameChars = 2047;

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// The list phase and the run, once the library is ready. Returns the final state.
HostState Serve(HostBlock& block, const AceLibrary& library, const ParentWatch& parent, std::vector<char>& names)
{
    StoreState(block, HostState::Ready);
    if (WaitForState(block, Code(HostState::ListPosted), kReplyWaitMs, true, &parent) != WaitResult::Seen) {
        return HostState::Failed;
    }
    WaitResult answered = WaitResult::TimedOut;
    do {
        if (!TakeNameList(block, names)) {
            return HostState::Failed;
        }
        StoreState(block, HostState::ListTaken);
        answered = WaitForState(block, Code(HostState::ListTaken), kReplyWaitMs, false, &parent);
    } while (answered == WaitResult::Seen && LoadState(block) == Code(HostState::ListPosted));
    if (answered != WaitResult::Seen || LoadState(block) != Code(HostState::Start)) {
        return HostState::Failed;
    }
    if (!StartTextsEnded(block)) {
        return HostState::Failed;
    }

    HostSession& session = Session();
    session.block = &block;
    session.parent = &parent;
    int result = 1;
    if (!RunAceOperation(library, block, names, result)) {
        return HostState::Failed;
    }
    return !session.runFailed && (result == 0 || result == 255) ? HostState::Done : HostState::Failed;
}

}  // namespace

bool MappingNameFromCommandLine(const wchar_t* commandLine, std::wstring& name)
{
    const wchar_t* at = commandLine != nullptr ? commandLine : L"";
    if (*at == L'"') {
        ++at;
        while (*at != L'\0' && *at != L'"') {
            ++at;
        }
        if (*at == L'"') {
            ++at;
        }
    } else {
        while (*at != L'\0' && !IsBlank(*at)) {
            ++at;
        }
    }
    while (IsBlank(*at)) {
        ++at;
    }
    const std::size_t length = wcsnlen(at, kMappingNameChars + 1);
    if (length == 0 || length > kMappingNameChars) {
        return false;
    }
    name.assign(at, length);
    return true;
}

void RunHost(const wchar_t* commandLine) noexcept
{
    // Declared in the reverse of the clean-up order: the view is unmapped first, then the
    // mapping closed, the library unloaded and the list freed.
    std::vector<char> names;
    AceLibrary library;
    UniqueHandle mapping;
    UniqueView view;
    HostBlock* block = nullptr;
    try {
        std::wstring name;
        if (!MappingNameFromCommandLine(commandLine, name)) {
            return;
        }
        mapping.reset(OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.c_str()));
        if (!mapping) {
            return;
        }
        view.reset(MapViewOfFile(mapping.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kBlockBytes));
        if (!view) {
            return;
        }
        block = static_cast<HostBlock*>(view.get());
        ParentWatch parent;
        parent.Attach();
        // Libraries the ACE library itself needs are not to be found in the current folder.
        SetDllDirectoryW(L"");
        if (!LoadAceLibrary(library)) {
            StoreState(*block, HostState::NoLibrary);
            return;
        }
        if (!InitAceLibrary(library)) {
            StoreState(*block, HostState::Failed);
            return;
        }
        StoreState(*block, Serve(*block, library, parent, names));
    } catch (...) {
        // The exception barrier of the process: whatever went wrong, the parent learns it.
        if (block != nullptr) {
            StoreState(*block, HostState::Failed);
        }
    }
}

}  // namespace archost
