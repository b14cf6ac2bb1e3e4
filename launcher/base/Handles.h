#pragma once
// Owner types for Windows handles: one per kind of handle, so that no function has to
// close a handle by hand on each of its return paths.

#include <windows.h>
#include <winsvc.h>
#include <cstdint>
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
    static T Invalid() noexcept { return reinterpret_cast<T>(InvalidValue); }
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

}  // namespace kickoff
