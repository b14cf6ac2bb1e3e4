#pragma once
// Owner types for the handles the archive host holds: the parent's mapping and its view, the
// library module and the process that started the host. The host shares no code with the
// launcher, so it keeps these few of its own.

#include <windows.h>

#include <utility>

namespace archost {

// Owns a handle that is null when absent. Closing keeps the thread's last-error code, so an
// owner leaving scope never hides why a helper failed from its caller.
template <typename T, auto Close>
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
    explicit operator bool() const noexcept { return value_ != nullptr; }

    T release() noexcept { return std::exchange(value_, nullptr); }

    void reset(T value = nullptr) noexcept
    {
        if (value_ != nullptr) {
            const DWORD saved = GetLastError();
            Close(value_);
            SetLastError(saved);
        }
        value_ = value;
    }

private:
    T value_ = nullptr;
};

namespace detail {
// clang-format off
inline void CloseKernelHandle(HANDLE h) noexcept { ::CloseHandle(h); }
inline void ReleaseModule(HMODULE h) noexcept { ::FreeLibrary(h); }
inline void UnmapView(void* p) noexcept { ::UnmapViewOfFile(p); }
// clang-format on
}  // namespace detail

// Kernel handles that are null when absent (mappings, processes).
using UniqueHandle = UniqueAny<HANDLE, detail::CloseKernelHandle>;
using UniqueModule = UniqueAny<HMODULE, detail::ReleaseModule>;
using UniqueView = UniqueAny<void*, detail::UnmapView>;

}  // namespace archost
