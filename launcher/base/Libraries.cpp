#include "base/Libraries.h"

#include "base/Logger.h"

#include <delayimp.h>

#include <cstring>
#include <string>

namespace kickoff {

namespace {

// A system folder path (MAX_PATH) and a library name of the import tables.
constexpr std::size_t kLibraryPathChars = MAX_PATH + 64;

// The library of that name in the system folder. Its own imports are looked for beside it
// first (LOAD_WITH_ALTERED_SEARCH_PATH), not in the game's folder.
HMODULE LoadFromSystemFolder(const wchar_t* name) noexcept
{
    wchar_t path[kLibraryPathChars] = {};
    const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
    if (folder == 0 || folder >= MAX_PATH) {
        SetLastError(folder == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER);
        return nullptr;
    }
    std::size_t used = folder;
    if (path[used - 1] != L'\\') {
        path[used++] = L'\\';
    }
    for (const wchar_t* c = name; *c != L'\0'; ++c) {
        if (used + 1 >= kLibraryPathChars) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return nullptr;
        }
        path[used++] = *c;
    }
    path[used] = L'\0';
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The delay-load helper's names are ASCII ("USER32.dll").
std::wstring Widened(const char* text)
{
    return text != nullptr ? std::wstring(text, text + lstrlenA(text)) : std::wstring();
}

// Stand in for every function of a library that did not load, or that the library lacks, each
// answering a failure in its function's own terms. x64 has one calling convention, in which the
// caller removes the arguments: a function that takes none can stand in for any. (A 32-bit
// build would need one stand-in per stack size.)
static_assert(sizeof(void*) == 8, "the stand-ins rely on the x64 calling convention");

// false, a null handle, no characters.
INT_PTR WINAPI FailsWithZero() noexcept
{
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
}

// A Win32 error code (the registry's LSTATUS, IP helper results) or a GDI+ status: 0 is
// success there.
INT_PTR WINAPI FailsWithErrorCode() noexcept
{
    SetLastError(ERROR_MOD_NOT_FOUND);
    return ERROR_MOD_NOT_FOUND;
}

// An HRESULT (COM).
INT_PTR WINAPI FailsWithHresult() noexcept
{
    SetLastError(ERROR_MOD_NOT_FOUND);
    return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
}

// An NTSTATUS (BCrypt).
INT_PTR WINAPI FailsWithNtStatus() noexcept
{
    SetLastError(ERROR_MOD_NOT_FOUND);
    return static_cast<LONG>(0xC0000135);  // STATUS_DLL_NOT_FOUND
}

// A Winsock call: SOCKET_ERROR, which is also INVALID_SOCKET's value in an INT_PTR.
INT_PTR WINAPI FailsWithSocketError() noexcept
{
    SetLastError(ERROR_MOD_NOT_FOUND);
    return -1;
}

// The functions whose 0 means success, by library and by how their names begin (an empty
// beginning: every function of the library); every other function fails with 0.
struct StandIn {
    const char* library;
    const char* prefix;
    INT_PTR(WINAPI* function)();
};
constexpr StandIn kStandIns[] = {
    {"advapi32.dll", "Reg", FailsWithErrorCode},       {"gdiplus.dll", "Gdip", FailsWithErrorCode},
    {"iphlpapi.dll", "", FailsWithErrorCode},          {"ole32.dll", "Co", FailsWithHresult},
    {"ole32.dll", "CreateStreamOn", FailsWithHresult}, {"bcrypt.dll", "BCrypt", FailsWithNtStatus},
    // Winsock answers an error code from its start, its address look-up and its last error, and
    // SOCKET_ERROR or INVALID_SOCKET from a socket call, where 0 is a socket or success. The
    // first row that fits is taken.
    {"ws2_32.dll", "WSAStartup", FailsWithErrorCode},  {"ws2_32.dll", "getaddrinfo", FailsWithErrorCode},
    {"ws2_32.dll", "GetAddrInfo", FailsWithErrorCode}, {"ws2_32.dll", "WSAGetLastError", FailsWithErrorCode},
    {"ws2_32.dll", "", FailsWithSocketError},
};

FARPROC StandInFor(const DelayLoadInfo& info) noexcept
{
    const char* function = info.dlp.fImportByName ? info.dlp.szProcName : nullptr;
    for (const StandIn& standIn : kStandIns) {
        if (function != nullptr && info.szDll != nullptr && lstrcmpiA(info.szDll, standIn.library) == 0 &&
            std::strncmp(function, standIn.prefix, std::strlen(standIn.prefix)) == 0) {
            return reinterpret_cast<FARPROC>(standIn.function);
        }
    }
    return reinterpret_cast<FARPROC>(&FailsWithZero);
}

const char* FunctionName(const DelayLoadInfo& info) noexcept
{
    return info.dlp.fImportByName && info.dlp.szProcName != nullptr ? info.dlp.szProcName : "(by ordinal)";
}

// A library that did not load: logged once, and the program's own image handed to the helper in
// its place. That image exports nothing, so every function asked of it, now and later, comes to
// dliFailGetProc and gets the stand-in, without a line each.
HMODULE NotLoaded(const DelayLoadInfo& info, DWORD error)
{
    Logger::Instance().Print(Error, L"Library %s Not Loaded, Error=%u : %s", Widened(info.szDll).c_str(),
                             static_cast<unsigned>(error), Widened(FunctionName(info)).c_str());
    return GetModuleHandleW(nullptr);
}

FARPROC WINAPI NotifyHook(unsigned notification, PDelayLoadInfo info)
{
    if (notification != dliNotePreLoadLibrary || info == nullptr) {
        return nullptr;
    }
    // Answered here in every case: the helper's own LoadLibrary would search the program's
    // folder first.
    HMODULE module = LoadFromSystemFolder(Widened(info->szDll).c_str());
    if (module == nullptr) {
        module = NotLoaded(*info, GetLastError());
    }
    return reinterpret_cast<FARPROC>(module);
}

FARPROC WINAPI FailureHook(unsigned notification, PDelayLoadInfo info)
{
    if (info == nullptr) {
        return nullptr;
    }
    if (notification == dliFailLoadLib) {
        return reinterpret_cast<FARPROC>(NotLoaded(*info, info->dwLastError));
    }
    if (notification == dliFailGetProc) {
        if (info->hmodCur != GetModuleHandleW(nullptr)) {
            Logger::Instance().Print(Error, L"Library %s Has No %s, Error=%u", Widened(info->szDll).c_str(),
                                     Widened(FunctionName(*info)).c_str(), static_cast<unsigned>(info->dwLastError));
        }
        return StandInFor(*info);
    }
    return nullptr;
}

}  // namespace

bool LoadSystemLibraries(std::initializer_list<const wchar_t*> names) noexcept
{
    for (const wchar_t* name : names) {
        if (GetModuleHandleW(name) == nullptr && LoadFromSystemFolder(name) == nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace kickoff

// The delay-load helper of the C runtime (__delayLoadHelper2) reads these two. Defined in the
// same object as LoadSystemLibraries, which every program with deferred libraries calls, so
// that the linker takes them instead of the runtime's empty ones.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = kickoff::NotifyHook;
PfnDliHook __pfnDliFailureHook2 = kickoff::FailureHook;
}
