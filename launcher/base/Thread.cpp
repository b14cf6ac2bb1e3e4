#include "base/Thread.h"

#include "base/Logger.h"

#include <windows.h>
#include <process.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>

namespace kickoff {

namespace {

std::atomic<std::uint32_t> g_mainThread{0};

// What a started thread is handed: it owns this record from its first instruction on.
struct ThreadStart {
    std::wstring what;
    std::function<void()> body;
};

unsigned __stdcall ThreadEntry(void* argument)
{
    // The hand-off: StartThread gave up the record when the thread was created; from here on
    // this thread frees it, body and captures included, on every path.
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    try {
        start->body();
        start->body = nullptr;  // the captures are destroyed inside the barrier too
    } catch (...) {
        Logger::Instance().Print(Error, L"%s Failed With An Exception", start->what.c_str());
    }
    return 0;
}

}  // namespace

UniqueHandle StartThread(const wchar_t* what, std::function<void()> body) noexcept
{
    std::unique_ptr<ThreadStart> start;
    try {
        start.reset(new ThreadStart{what != nullptr ? what : L"Thread", std::move(body)});
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return UniqueHandle();
    }
    SetLastError(ERROR_SUCCESS);
    const uintptr_t thread = _beginthreadex(nullptr, 0, ThreadEntry, start.get(), 0, nullptr);
    if (thread == 0) {
        // No thread owns the record: it is freed here, its body never runs.
        const DWORD error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
        start.reset();
        SetLastError(error);
        return UniqueHandle();
    }
    // The thread owns the record now (ThreadEntry frees it).
    (void)start.release();
    return UniqueHandle(reinterpret_cast<HANDLE>(thread));
}

void SetMainThread(std::uint32_t threadId) noexcept
{
    g_mainThread = threadId;
}

bool OnMainThread() noexcept
{
    const std::uint32_t main = g_mainThread;
    return main != 0 && main == GetCurrentThreadId();
}

}  // namespace kickoff
