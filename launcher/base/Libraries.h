#pragma once
// The system libraries a run loads only when it uses them.
//
// Kickoff64 and KickoffCheck import user32, gdi32, msimg32, gdiplus, ole32, shell32, version,
// wininet, iphlpapi and bcrypt delay-loaded (cmake/DelayImports.cmake): their import tables
// name kernel32, msvcrt and advapi32 alone, and each of the others is loaded when one of its
// functions is first called. Under Wine every library that brings user32 along costs a start
// about as much as the whole program does, and a game without a dialog, a message, a shell
// start or a report needs none of them.
//
// A delay-loaded library is loaded from the system folder, never from the game's folder where
// a copy of the same name would run inside the launcher. Should one not load, or lack a
// function, the call does not fault: one Error line names the library and the function
// ("Library gdiplus.dll Not Loaded, Error=126 : GdiplusStartup"), and the function answers 0
// (false, a null handle, no characters) with the last-error code ERROR_MOD_NOT_FOUND. A
// function whose 0 means success (an HRESULT, a GDI+ or NT status) is called only after
// LoadSystemLibraries has loaded its library, so that such a failure shows where it is used.

#include <windows.h>

#include <initializer_list>

namespace kickoff {

// Loads each library of `names` ("gdiplus.dll") from the system folder unless the process has
// loaded it already. False at the first that does not load; the last-error code says why.
[[nodiscard]] bool LoadSystemLibraries(std::initializer_list<const wchar_t*> names) noexcept;

}  // namespace kickoff
