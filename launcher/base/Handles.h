#pragma once
// Owner types for Windows handles: one per kind of handle, so that no function has to
// close a handle by hand on each of its return paths. Beside them: base/ScopeExit.h (undo on
// failure paths), base/ComScope.h (a thread's COM apartment), base/InternetHandles.h
// (WinINet), base/Sockets.h (Winsock) and base/Thread.h (threads with an exception barrier).

#include <windows.h>
#include <winsvc.h>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace kickoff {

// Owns a handle of one kind. Closing keeps the thread's last-error code as it was, so an
// owner leaving scope never hides the reason a helper failed from the caller that logs it.
template <typename T, auto Close, std::intptr_t InvalidValue>
class UniqueAny {
public:
    UniqueAny() noexcept = default;
    explicit UniqueAny(T value) noexcept : value_(value) {}
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    UniqueAny(UniqueAny&& other) noexcept : value_(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept
    {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~UniqueAny() { reset(); }

    [[nodiscard]] T get() const noexcept { return value_; }
    [[nodiscard]] bool valid() const noexcept { return value_ != Invalid(); }
    explicit operator bool() const noexcept { return valid(); }

    T release() noexcept { return std::exchange(value_, Invalid()); }

    void reset(T value = Invalid()) noexcept
    {
        if (valid()) {
            const DWORD saved = GetLastError();
            Close(value_);
            SetLastError(saved);
        }
        value_ = value;
    }

    // For out-parameters of API calls: releases what is held and hands out the slot.
    T* put() noexcept
    {
        reset();
        return &value_;
    }

private:
    static T Invalid() noexcept
    {
        if constexpr (std::is_pointer_v<T>) {
            return reinterpret_cast<T>(InvalidValue);
        } else {
            return static_cast<T>(InvalidValue);  // a socket: INVALID_SOCKET is ~0
        }
    }
    T value_ = Invalid();
};

namespace detail {
// clang-format off
inline void CloseKernelHandle(HANDLE h) noexcept { ::CloseHandle(h); }
inline void CloseFind(HANDLE h) noexcept { ::FindClose(h); }
inline void CloseKey(HKEY h) noexcept { ::RegCloseKey(h); }
inline void CloseService(SC_HANDLE h) noexcept { ::CloseServiceHandle(h); }
inline void ReleaseModule(HMODULE h) noexcept { ::FreeLibrary(h); }
inline void UnmapView(void* p) noexcept { ::UnmapViewOfFile(p); }
inline void DeleteGdiObject(HGDIOBJ h) noexcept { ::DeleteObject(h); }
inline void DeleteDeviceContext(HDC h) noexcept { ::DeleteDC(h); }
// clang-format on
}  // namespace detail

// Kernel handles that are null when absent (processes, threads, events, mappings).
using UniqueHandle = UniqueAny<HANDLE, detail::CloseKernelHandle, 0>;
// Kernel handles that are INVALID_HANDLE_VALUE when absent (files, snapshots).
using UniqueFile = UniqueAny<HANDLE, detail::CloseKernelHandle, -1>;
using UniqueFind = UniqueAny<HANDLE, detail::CloseFind, -1>;
using UniqueKey = UniqueAny<HKEY, detail::CloseKey, 0>;
using UniqueService = UniqueAny<SC_HANDLE, detail::CloseService, 0>;
using UniqueModule = UniqueAny<HMODULE, detail::ReleaseModule, 0>;
using UniqueView = UniqueAny<void*, detail::UnmapView, 0>;
using UniqueGdiObject = UniqueAny<HGDIOBJ, detail::DeleteGdiObject, 0>;
// Typed GDI objects: what the dialog creates keeps its type, so no cast is needed to use it.
using UniqueBitmap = UniqueAny<HBITMAP, detail::DeleteGdiObject, 0>;
using UniqueFont = UniqueAny<HFONT, detail::DeleteGdiObject, 0>;
using UniqueRegion = UniqueAny<HRGN, detail::DeleteGdiObject, 0>;
// A device context of CreateCompatibleDC or CreateDCW (DeleteDC). A window's DC from GetDC is
// a WindowDC.
using UniqueDC = UniqueAny<HDC, detail::DeleteDeviceContext, 0>;

// The device context of a window (GetDC), given back with ReleaseDC to the same window.
// Releasing keeps the last-error code as UniqueAny does.
class WindowDC {
public:
    WindowDC() noexcept = default;
    explicit WindowDC(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    WindowDC(WindowDC&& other) noexcept
        : window_(std::exchange(other.window_, nullptr)), dc_(std::exchange(other.dc_, nullptr))
    {
    }
    WindowDC& operator=(WindowDC&& other) noexcept
    {
        if (this != &other) {
            reset();
            window_ = std::exchange(other.window_, nullptr);
            dc_ = std::exchange(other.dc_, nullptr);
        }
        return *this;
    }
    ~WindowDC() { reset(); }

    [[nodiscard]] HDC get() const noexcept { return dc_; }
    [[nodiscard]] HWND window() const noexcept { return window_; }
    [[nodiscard]] bool valid() const noexcept { return dc_ != nullptr; }
    explicit operator bool() const noexcept { return valid(); }

    void reset() noexcept
    {
        if (dc_ != nullptr) {
            const DWORD saved = GetLastError();
            ::ReleaseDC(window_, dc_);
            SetLastError(saved);
        }
        window_ = nullptr;
        dc_ = nullptr;
    }

private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

// The process and thread handles of CreateProcessW: both are closed together, keeping the
// last-error code as UniqueAny does. The ids are kept for the caller.
//
//     UniqueProcessInfo started;
//     if (!CreateProcessW(..., &startup, started.put())) { ... }
//     WaitForSingleObject(started.process(), INFINITE);
class UniqueProcessInfo {
public:
    UniqueProcessInfo() noexcept = default;
    explicit UniqueProcessInfo(const PROCESS_INFORMATION& info) noexcept : info_(info) {}
    UniqueProcessInfo(const UniqueProcessInfo&) = delete;
    UniqueProcessInfo& operator=(const UniqueProcessInfo&) = delete;
    UniqueProcessInfo(UniqueProcessInfo&& other) noexcept : info_(other.release()) {}
    UniqueProcessInfo& operator=(UniqueProcessInfo&& other) noexcept
    {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~UniqueProcessInfo() { reset(); }

    [[nodiscard]] HANDLE process() const noexcept { return info_.hProcess; }
    [[nodiscard]] HANDLE thread() const noexcept { return info_.hThread; }
    [[nodiscard]] DWORD processId() const noexcept { return info_.dwProcessId; }
    [[nodiscard]] DWORD threadId() const noexcept { return info_.dwThreadId; }
    [[nodiscard]] bool valid() const noexcept { return info_.hProcess != nullptr; }
    explicit operator bool() const noexcept { return valid(); }

    // Hands both handles out unclosed; the owner is empty afterwards.
    PROCESS_INFORMATION release() noexcept { return std::exchange(info_, PROCESS_INFORMATION{}); }

    void reset(const PROCESS_INFORMATION& info = PROCESS_INFORMATION{}) noexcept
    {
        const DWORD saved = GetLastError();
        if (info_.hThread != nullptr) {
            ::CloseHandle(info_.hThread);
        }
        if (info_.hProcess != nullptr) {
            ::CloseHandle(info_.hProcess);
        }
        SetLastError(saved);
        info_ = info;
    }

    // Closes the thread handle alone, for a caller that only waits on the process.
    void closeThread() noexcept
    {
        if (info_.hThread != nullptr) {
            const DWORD saved = GetLastError();
            ::CloseHandle(info_.hThread);
            SetLastError(saved);
            info_.hThread = nullptr;
        }
    }

    // For CreateProcessW's last argument: releases what is held and hands out the slot.
    PROCESS_INFORMATION* put() noexcept
    {
        reset();
        return &info_;
    }

private:
    PROCESS_INFORMATION info_{};
};

}  // namespace kickoff
