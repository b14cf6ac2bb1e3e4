/*
 * Exercises the owners of Windows handles, the scope-end helper and the COM apartment scope
 * against the real system. Many tests put a marker in the last-error code, let an owner close what
 * it holds and read the code straight after, so no call that may write the code can be put between
 * those steps. Whether a kernel handle is still open is asked by its raw value, copied out before
 * the owner gives it up. The apartment tests run on threads of their own, since an apartment
 * belongs to a thread, and bring results back through captured locals.
 */
#include "base/Handles.h"

#include "CaseNames.h"
#include "TestFiles.h"
#include "base/ComScope.h"
#include "base/InternetHandles.h"
#include "base/ScopeExit.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <optional>
#include <thread>

using namespace kickoff;
using namespace kickoff::test;

namespace {

// A last-error code no call of these tests sets by itself.
constexpr DWORD kMarker = ERROR_CANCELLED;
// A value that is never an open handle: closing it fails and sets ERROR_INVALID_HANDLE.
const HANDLE kNeverAHandle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x7FFFFFF0));

// Only the success of the query counts, the flags are thrown away. Windows reuses handle values,
// so the answer for a closed handle holds only while no new handle has been opened since the
// close.
bool IsOpenKernelHandle(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

// A manual-reset, unsignalled and unnamed event: a cheap kernel handle that nothing waits on.
// Without a name, two calls give two separate objects.
UniqueHandle NewEvent()
{
    return UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

// --- every owner type: closing a real handle keeps the last-error code --------------------

enum class ClosedCheck { None, Kernel, Gdi };

// What is left to look at once the owner is gone. raw is a closed handle's value by then, good for
// asking about and not for use.
struct Dropped {
    void* raw = nullptr;
    DWORD errorAfter = 0;
};

// Sets the marker code, lets the owner close what it holds and reports the code after it.
template <typename Owner>
Dropped Drop(Owner owner)
{
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // one. A handle that could not be made is reported here and the rest still runs.
    EXPECT_TRUE(owner.valid());
    // Taken before the reset, which empties the owner. The cast brings the different handle types
    // of the owners, such as HKEY or HDC, to one type.
    Dropped dropped{reinterpret_cast<void*>(owner.get()), 0};
    SetLastError(kMarker);
    owner.reset();
    // Read directly after the reset, before the return or the destructor of the emptied parameter
    // can run any code.
    dropped.errorAfter = GetLastError();
    return dropped;
}

std::wstring TempFileName()
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    wchar_t name[MAX_PATH] = {};
    // With 0 as the number, the call picks a free name and also creates an empty file under it, so
    // the caller has a file to remove and not just a name.
    GetTempFileNameW(folder, L"kh", 0, name);
    return name;
}

// The owners are of different types, so each case hides its own behind a function that returns the
// common Dropped. The handle is made when the test runs, not when the case is registered.
struct OwnerCase {
    const char* name;
    std::function<Dropped()> makeAndDrop;
    ClosedCheck closed;
};
KICKOFF_CASE_NAME(OwnerCase, name)

class OwnerTypeTest : public testing::TestWithParam<OwnerCase> {};

// The last-error code is checked for each owner. Whether the handle is really closed is checked
// only where the system can be asked about a raw value: GetHandleInformation for kernel handles,
// and GetObjectType, which answers 0 for a dead GDI handle.
TEST_P(OwnerTypeTest, ClosingKeepsTheLastErrorCode)
{
    const Dropped dropped = GetParam().makeAndDrop();
    EXPECT_EQ(dropped.errorAfter, kMarker);
    switch (GetParam().closed) {
    case ClosedCheck::Kernel: EXPECT_FALSE(IsOpenKernelHandle(dropped.raw)); break;
    case ClosedCheck::Gdi: EXPECT_EQ(GetObjectType(dropped.raw), 0u); break;
    case ClosedCheck::None: break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Owners, OwnerTypeTest,
    testing::Values(
        OwnerCase{"Event", [] { return Drop(NewEvent()); }, ClosedCheck::Kernel},
        OwnerCase{"File",
                  [] {
                      // CREATE_ALWAYS is needed because TempFileName has already created the file,
                      // and the delete-on-close flag makes the owner's close remove it again.
                      return Drop(UniqueFile(CreateFileW(TempFileName().c_str(), GENERIC_WRITE, 0, nullptr,
                                                         CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr)));
                  },
                  ClosedCheck::Kernel},
        OwnerCase{"Snapshot", [] { return Drop(UniqueFile(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0))); },
                  ClosedCheck::Kernel},
        OwnerCase{"Find",
                  [] {
                      // A search handle is ended by FindClose and is no kernel handle, so this
                      // case has no check of the closed value.
                      WIN32_FIND_DATAW entry{};
                      return Drop(UniqueFind(FindFirstFileW(L"C:\\windows\\*", &entry)));
                  },
                  ClosedCheck::None},
        OwnerCase{"Key",
                  [] {
                      UniqueKey key;
                      RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.put());
                      // Drop takes its owner by value, so the named key has to be moved in. After
                      // that Drop's parameter is the one that closes it.
                      return Drop(std::move(key));
                  },
                  ClosedCheck::None},
        OwnerCase{"Service", [] { return Drop(UniqueService(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT))); },
                  ClosedCheck::None},
        OwnerCase{"Module", [] { return Drop(UniqueModule(LoadLibraryW(L"shell32.dll"))); }, ClosedCheck::None},
        OwnerCase{"View",
                  [] {
                      // INVALID_HANDLE_VALUE asks for memory backed by the paging file, here 4096
                      // bytes, and the length 0 below maps all of it. The mapping's own handle is
                      // closed after Drop has returned.
                      UniqueHandle mapping(
                          CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
                      return Drop(UniqueView(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0)));
                  },
                  ClosedCheck::None},
        OwnerCase{"GdiObject", [] { return Drop(UniqueGdiObject(CreateSolidBrush(RGB(1, 2, 3)))); }, ClosedCheck::Gdi},
        OwnerCase{"Bitmap",
                  [] {
                      // The bitmap takes its colour format from this DC; one made to match a fresh
                      // memory DC would be monochrome.
                      WindowDC screen(nullptr);
                      return Drop(UniqueBitmap(CreateCompatibleBitmap(screen.get(), 4, 4)));
                  },
                  ClosedCheck::Gdi},
        OwnerCase{"Font",
                  [] {
                      return Drop(UniqueFont(CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                                         DEFAULT_PITCH, L"Tahoma")));
                  },
                  ClosedCheck::Gdi},
        OwnerCase{"Region", [] { return Drop(UniqueRegion(CreateRectRgn(0, 0, 10, 10))); }, ClosedCheck::Gdi},
        OwnerCase{"MemoryDC", [] { return Drop(UniqueDC(CreateCompatibleDC(nullptr))); }, ClosedCheck::Gdi},
        OwnerCase{"WindowDC", [] { return Drop(WindowDC(GetDesktopWindow())); }, ClosedCheck::None},
        OwnerCase{"Internet",
                  [] {
                      // Opening a session contacts no server, so the case needs no network.
                      return Drop(UniqueInternet(
                          InternetOpenW(L"kickoff-test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)));
                  },
                  ClosedCheck::None}));

// --- the code survives a close that fails and sets a code of its own --------------------

TEST(OwnerTypes, AFailingCloseDoesNotReplaceTheCode)
{
    // What the owners guard against: the close itself sets a code.
    ASSERT_FALSE(CloseHandle(kNeverAHandle));
    // The blocks below prove something only if a failing close really replaces the code, so the
    // test stops here if it does not.
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    {
        // The value is neither null nor INVALID_HANDLE_VALUE, the usual marks of an empty handle.
        // The marker is set after the construction, which leaves the destructor as the last thing
        // to run before the code is read.
        UniqueHandle owner(kNeverAHandle);
        SetLastError(kMarker);
    }
    EXPECT_EQ(GetLastError(), kMarker);

    {
        // Both handles are bad, so the code has to survive two failing closes in a row.
        UniqueProcessInfo owner(PROCESS_INFORMATION{kNeverAHandle, kNeverAHandle, 1, 1});
        SetLastError(kMarker);
    }
    EXPECT_EQ(GetLastError(), kMarker);

    {
        UniqueProcessInfo owner(PROCESS_INFORMATION{kNeverAHandle, kNeverAHandle, 1, 1});
        // This close fails before the marker is set, so its effect on the code is not looked at.
        // Only the process handle is then left for the end of the scope.
        owner.closeThread();
        SetLastError(kMarker);
    }
    EXPECT_EQ(GetLastError(), kMarker);
}

// --- move and release hand ownership over ---------------------------------------------

TEST(OwnerTypes, MoveHandsOwnershipOverAndTheHandleIsClosedOnce)
{
    UniqueHandle source = NewEvent();
    const HANDLE raw = source.get();
    ASSERT_TRUE(IsOpenKernelHandle(raw));
    {
        // The new owner lives in an inner scope so that its end can be watched while the emptied
        // source still exists.
        UniqueHandle target(std::move(source));
        EXPECT_FALSE(source.valid());
        EXPECT_EQ(target.get(), raw);
        EXPECT_TRUE(IsOpenKernelHandle(raw));
    }
    EXPECT_FALSE(IsOpenKernelHandle(raw));  // closed at the end of the new owner

    // The handle value may be given out again; the emptied owner must not close it.
    UniqueHandle next = NewEvent();
    source.reset();
    EXPECT_TRUE(IsOpenKernelHandle(next.get()));
}

// The target already holds an event, and the assignment has to close it rather than lose it. No
// handle is opened between the assignment and the checks, so the old value cannot have been given
// to something else.
TEST(OwnerTypes, MoveAssignmentClosesWhatTheTargetHeld)
{
    UniqueHandle target = NewEvent();
    const HANDLE old = target.get();
    UniqueHandle source = NewEvent();
    const HANDLE moved = source.get();
    target = std::move(source);
    EXPECT_FALSE(IsOpenKernelHandle(old));
    EXPECT_FALSE(source.valid());
    EXPECT_EQ(target.get(), moved);
    EXPECT_TRUE(IsOpenKernelHandle(moved));
}

TEST(OwnerTypes, ReleaseHandsTheHandleOutUnclosed)
{
    HANDLE raw = nullptr;
    {
        UniqueHandle owner = NewEvent();
        raw = owner.release();
        EXPECT_FALSE(owner.valid());
    }
    EXPECT_TRUE(IsOpenKernelHandle(raw));
    // Nobody owns the handle after the release, so the test closes it by hand.
    CloseHandle(raw);
}

// Giving a window's DC back takes both the window and the DC, so a move has to carry the two
// together and clear both in the source.
TEST(OwnerTypes, WindowDCMovesWithItsWindow)
{
    WindowDC source(GetDesktopWindow());
    ASSERT_TRUE(source.valid());
    const HDC dc = source.get();
    WindowDC target(std::move(source));
    EXPECT_FALSE(source.valid());
    EXPECT_EQ(source.window(), nullptr);
    EXPECT_EQ(target.get(), dc);
    EXPECT_EQ(target.window(), GetDesktopWindow());
}

// --- the owner of PROCESS_INFORMATION -------------------------------------------------

// Starts Recorder.exe suspended: a real process and thread that do nothing until ended.
UniqueProcessInfo StartSuspended()
{
    // The path is quoted because it may hold spaces and no separate program name is passed. It
    // sits in a writable string because CreateProcessW may change the command line in place.
    std::wstring commandLine = L"\"" + ProgramDir() + L"Recorder.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    UniqueProcessInfo started;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, started.put())) {
        // A failed start is reported without ending the test, as a value must be returned. Callers
        // therefore assert valid() before they use the handles.
        ADD_FAILURE() << "cannot start Recorder.exe, error " << GetLastError();
    }
    return started;
}

// Closing its handles does not end a process, and a suspended one would stay for good.
// TerminateProcess only starts the ending, hence the wait of up to 10 seconds. Both handles stay
// open for the caller's own checks.
void End(const UniqueProcessInfo& started)
{
    TerminateProcess(started.process(), 0);
    WaitForSingleObject(started.process(), 10000);
}

TEST(ProcessInfoOwner, ClosesBothHandles)
{
    UniqueProcessInfo started = StartSuspended();
    ASSERT_TRUE(started.valid());
    const HANDLE process = started.process();
    const HANDLE thread = started.thread();
    EXPECT_NE(started.processId(), 0u);
    EXPECT_NE(started.threadId(), 0u);
    // Ended before the marker is set, since these calls may write the last-error code themselves.
    End(started);
    SetLastError(kMarker);
    started.reset();
    EXPECT_EQ(GetLastError(), kMarker);
    EXPECT_FALSE(IsOpenKernelHandle(process));
    EXPECT_FALSE(IsOpenKernelHandle(thread));
    EXPECT_FALSE(started.valid());
}

TEST(ProcessInfoOwner, MoveReleaseAndCloseThread)
{
    UniqueProcessInfo source = StartSuspended();
    ASSERT_TRUE(source.valid());
    const HANDLE process = source.process();
    const HANDLE thread = source.thread();
    const DWORD id = source.processId();

    UniqueProcessInfo target(std::move(source));
    EXPECT_FALSE(source.valid());
    EXPECT_EQ(source.thread(), nullptr);
    EXPECT_EQ(target.process(), process);
    EXPECT_EQ(target.processId(), id);

    // Closes the thread handle alone. The process handle has to stay usable, as End needs it next.
    target.closeThread();
    EXPECT_FALSE(IsOpenKernelHandle(thread));
    EXPECT_EQ(target.thread(), nullptr);
    EXPECT_TRUE(IsOpenKernelHandle(process));
    End(target);

    const PROCESS_INFORMATION released = target.release();
    EXPECT_FALSE(target.valid());
    EXPECT_EQ(released.hProcess, process);
    // After the release there is nothing left to close; a reset that still knew the handle would
    // fail the next check.
    target.reset();
    EXPECT_TRUE(IsOpenKernelHandle(process));
    // Only the process handle needs closing by hand, because closeThread has already closed the
    // other.
    CloseHandle(released.hProcess);
}

// --- ScopeExit ------------------------------------------------------------------------

TEST(ScopeExitTest, RunsOnceAtTheEndOfItsScope)
{
    int runs = 0;
    {
        auto undo = ScopeExit([&] { ++runs; });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);
}

TEST(ScopeExitTest, DoesNotRunAfterRelease)
{
    int runs = 0;
    {
        auto undo = ScopeExit([&] { ++runs; });
        undo.release();
    }
    EXPECT_EQ(runs, 0);
}

TEST(ScopeExitTest, AMovedUndoRunsOnce)
{
    int runs = 0;
    {
        auto first = ScopeExit([&] { ++runs; });
        // Both objects end with this scope, so a move that left the first one armed would count 2
        // runs.
        auto second(std::move(first));
    }
    EXPECT_EQ(runs, 1);
}

TEST(ScopeExitTest, KeepsTheLastErrorCode)
{
    {
        // The action itself writes the code, after the marker is set, so the marker survives only
        // if the helper saves the code before the action and restores it afterwards.
        auto undo = ScopeExit([] { SetLastError(ERROR_ACCESS_DENIED); });
        SetLastError(kMarker);
    }
    EXPECT_EQ(GetLastError(), kMarker);
}

// --- the COM apartment scope ----------------------------------------------------------

// Asks whether the thread is in an apartment: S_FALSE when it is, S_OK when the probe made
// one (and tears it down again at once).
HRESULT ProbeApartment(DWORD model = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)
{
    const HRESULT result = CoInitializeEx(nullptr, model);
    // S_FALSE is a success too and counts as one more entry, so it must be balanced like S_OK for
    // the probe to leave the thread as it was. A refusal for another model adds no entry and gets
    // no CoUninitialize.
    if (SUCCEEDED(result)) {
        CoUninitialize();
    }
    return result;
}

TEST(ComApartmentScopeTest, OnlyTheScopeThatMadeTheApartmentTearsItDown)
{
    // Results are taken on a new thread and checked here.
    HRESULT outerResult = E_FAIL;
    // The starting values are the opposite of what is expected, so a value the thread never wrote
    // fails its check.
    bool outerOwns = false;
    HRESULT innerResult = E_FAIL;
    bool innerOwns = true;
    HRESULT afterInner = E_FAIL;
    HRESULT afterOuter = E_FAIL;
    HRESULT before = E_FAIL;
    std::thread([&] {
        before = ProbeApartment();
        {
            ComApartmentScope outer;
            outerResult = outer.result();
            outerOwns = outer.ownsApartment();
            {
                ComApartmentScope inner;
                innerResult = inner.result();
                innerOwns = inner.ownsApartment();
            }
            afterInner = ProbeApartment();
        }
        afterOuter = ProbeApartment();
    }).join();

    EXPECT_EQ(before, S_OK);  // a new thread starts outside any apartment
    EXPECT_EQ(outerResult, S_OK);
    EXPECT_TRUE(outerOwns);
    EXPECT_EQ(innerResult, S_FALSE);
    EXPECT_FALSE(innerOwns);
    EXPECT_EQ(afterInner, S_FALSE);  // the nested scope left the apartment up
    EXPECT_EQ(afterOuter, S_OK);     // the owning scope tore it down
}

// A class object whose last release sets a code of its own: leaving the apartment revokes the
// class objects registered in it, so the teardown runs code that writes the last-error code.
class CodeSettingObject : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The object lives on the test's stack, so the last release records itself instead of
    // deleting.
    ULONG STDMETHODCALLTYPE Release() override
    {
        if (--references_ == 0) {
            released = true;
            SetLastError(ERROR_ACCESS_DENIED);
        }
        return references_;
    }

    bool released = false;

private:
    // Starts with the creator's own reference, which the test gives up once the object is
    // registered.
    ULONG references_ = 1;
};

// Any class id will do: the object is only registered, never created.
constexpr CLSID kProbeClass = {0x6b1c2f4e, 0x93d7, 0x4a5b, {0x8e, 0x21, 0x5f, 0x0a, 0x7c, 0x3d, 0x94, 0xb6}};

TEST(ComApartmentScopeTest, LeavingTheApartmentKeepsTheLastErrorCode)
{
    // Declared outside the thread so that it outlives the apartment, whose teardown still calls
    // into it, and can be read after the join.
    CodeSettingObject object;
    HRESULT scopeResult = E_FAIL;
    HRESULT registered = E_FAIL;
    DWORD errorAfter = 0;
    std::thread([&] {
        {
            ComApartmentScope scope;
            scopeResult = scope.result();
            DWORD cookie = 0;
            // The cookie is not used to revoke the class: that is left to the apartment's
            // teardown, which must make the last release.
            registered = CoRegisterClassObject(kProbeClass, &object, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
            object.Release();  // the registration holds the only reference left
            SetLastError(kMarker);
        }
        errorAfter = GetLastError();
    }).join();

    ASSERT_EQ(scopeResult, S_OK);  // the scope's end tore the apartment down
    // Had the registration failed, the thread's own Release would have taken the count from 1 to
    // 0, and the released flag would say nothing about the teardown.
    ASSERT_EQ(registered, S_OK);
    EXPECT_TRUE(object.released);  // the teardown did set a code of its own
    EXPECT_EQ(errorAfter, kMarker);
}

// The scope is refused here because the thread already runs under the other model. If it still
// called CoUninitialize, it would undo the thread's own entry, and the probe after it would answer
// S_OK instead of S_FALSE.
TEST(ComApartmentScopeTest, AThreadInTheMultiThreadedApartmentIsLeftAsItIs)
{
    HRESULT mta = E_FAIL;
    HRESULT scopeResult = S_OK;
    HRESULT afterScope = E_FAIL;
    std::thread([&] {
        mta = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            ComApartmentScope scope;
            scopeResult = scope.result();
        }
        // Asks with the thread's own model; the default one would be refused with
        // RPC_E_CHANGED_MODE.
        afterScope = ProbeApartment(COINIT_MULTITHREADED);
        if (SUCCEEDED(mta)) {
            CoUninitialize();
        }
    }).join();

    EXPECT_EQ(mta, S_OK);
    EXPECT_EQ(scopeResult, RPC_E_CHANGED_MODE);
    EXPECT_EQ(afterScope, S_FALSE);  // still in the multi-threaded apartment
}

}  // namespace
