#pragma once
// The system libraries a run loads only when it uses them.
//
// Kickoff64 and KickoffCheck import advapi32, user32, gdi32, msimg32, gdiplus, ole32, shell32,
// version, wininet, ws2_32, iphlpapi and bcrypt delay-loaded (cmake/DelayImports.cmake): their import
// tables name kernel32 and msvcrt alone, and each of the others is loaded when one of its
// functions is first called. Under Wine every library that brings user32 along costs a start
// about as much as the whole program does, and a game without a dialog, a message, a shell
// start or a report needs none of them (nor the registry, with the café client's menu running).
//
// A delay-loaded library is loaded from the system folder, never from the game's folder where
// a copy of the same name would run inside the launcher. Should one not load, or lack a
// function, the call does not fault: one Error line names the library and the function
// ("Library gdiplus.dll Not Loaded, Error=126 : GdiplusStartup"), and the function answers a
// failure in its own terms with the last-error code ERROR_MOD_NOT_FOUND: 0 (false, a null
// handle, no characters), or where 0 would mean success, ERROR_MOD_NOT_FOUND (the registry,
// GDI+, IP helper, Winsock's start and look-up), an HRESULT (COM) or an NTSTATUS (BCrypt) of
// the same, and SOCKET_ERROR (INVALID_SOCKET) from any other Winsock call. Where a failure needs
// saying in the caller's own words, the caller loads the library with LoadSystemLibraries
// first.

#include <windows.h>

#include <initializer_list>

namespace kickoff {

// Loads each library of `names` ("gdiplus.dll") from the system folder unless the process has
// loaded it already. False at the first that does not load; the last-error code says why.
[[nodiscard]] bool LoadSystemLibraries(std::initializer_list<const wchar_t*> names) noexcept;

}  // namespace kickoff
