#pragma once
// The skin package gamepatch\Res.dat: a ZIP archive of PNG images read whole into memory
// once, and images looked up in it by name, with loose files on disk as the fallback.

#include "paths/GameFolder.h"
#include "tasks/dialog/SkinImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kickoff {

// Limits on sizes read from the package before they size a buffer. A skin is a few window-
// sized pictures; anything larger is damage or a wrong file, and reading it whole would let a
// bad file take the seat's memory (a size near 4 GiB would also wrap the size-plus-one buffer).
constexpr std::uint64_t kMaxSkinPackageBytes = 64ull * 1024 * 1024;
constexpr std::uint64_t kMaxSkinEntryBytes = 16ull * 1024 * 1024;
// Entry names are at most this many bytes as stored (in the seat's ANSI code page, or in UTF-8
// for an entry that carries the UTF-8 flag); a longer name is never found.
constexpr std::size_t kMaxSkinEntryNameBytes = 255;

// An entry the package holds under the name looked up whose bytes the launcher cannot read:
// encrypted, or compressed with a method other than stored (0) and Deflate (8).
struct UnreadableEntry {
    std::wstring name;       // the name looked up; empty: no such entry
    bool encrypted = false;  // else: compressed with `method`
    std::uint16_t method = 0;

    [[nodiscard]] bool found() const noexcept { return !name.empty(); }
};

// What keeps `entry` from being read, as words: "in the package but encrypted", or "in the
// package but compressed with bzip2 (method 12), which the launcher does not read".
[[nodiscard]] std::wstring DescribeUnreadable(const UnreadableEntry& entry);
// The name of ZIP compression method `method` ("bzip2", "LZMA", "Deflate64"), or null for a
// method without one.
[[nodiscard]] const wchar_t* ZipMethodName(std::uint16_t method) noexcept;

// The skin's images by their two names: the first that gives an image wins.
struct SkinImageNames {
    const wchar_t* first;
    const wchar_t* second;
};
inline constexpr SkinImageNames kButtonStripImage{L"Skin/多版本_按钮.png", L"Skin/multi_button.png"};
inline constexpr SkinImageNames kBackgroundImage{L"Skin/背景.png", L"Skin/background.png"};
inline constexpr SkinImageNames kMinimiseImage{L"Skin/最小化.png", L"Skin/min.png"};
inline constexpr SkinImageNames kMaximiseImage{L"Skin/最大化.png", L"Skin/max.png"};
inline constexpr SkinImageNames kCloseImage{L"Skin/关闭.png", L"Skin/close.png"};
// Frame pieces 0 to 7: top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
inline constexpr const wchar_t* kFrameImages[8] = {L"Skin/wnd_00.png", L"Skin/wnd_01.png", L"Skin/wnd_02.png",
                                                   L"Skin/wnd_03.png", L"Skin/wnd_04.png", L"Skin/wnd_05.png",
                                                   L"Skin/wnd_06.png", L"Skin/wnd_07.png"};

class SkinPackage {
public:
    SkinPackage() = default;
    ~SkinPackage();
    SkinPackage(const SkinPackage&) = delete;
    SkinPackage& operator=(const SkinPackage&) = delete;

    // Reads `path` whole and opens it as a ZIP archive, releasing what an earlier attempt
    // left. False (reason in the last-error code) for a missing or unreadable file, one larger
    // than kMaxSkinPackageBytes (ERROR_FILE_TOO_LARGE) or one that is not a ZIP archive
    // (ERROR_BAD_FORMAT).
    [[nodiscard]] bool Open(const std::wstring& path);
    [[nodiscard]] bool isOpen() const noexcept { return zip_ != nullptr; }

    // The uncompressed bytes of the first entry named `name`. An entry's stored name is read
    // as UTF-8 when the entry carries the UTF-8 flag (bit 11), else in the seat's ANSI code
    // page; "\" counts as "/" and letters a to z are compared without regard to case, on both
    // sides. False (ERROR_FILE_NOT_FOUND) for a name that is not in the package; an entry that
    // is encrypted (ERROR_FILE_ENCRYPTED) or compressed with a method other than stored and
    // Deflate (ERROR_NOT_SUPPORTED), which `unreadable` then describes; an entry larger than
    // kMaxSkinEntryBytes (ERROR_FILE_TOO_LARGE), or one that does not read back whole (empty,
    // truncated, damaged).
    [[nodiscard]] bool ReadEntry(const std::wstring& name, std::vector<std::uint8_t>& bytes,
                                 UnreadableEntry* unreadable = nullptr);

    // The image of entry `name`, or of the loose file `name` below the loose-file folder (the
    // current folder unless one is set) when the package has no usable entry of that name;
    // premultiplied. Null when neither
    // gives an image; when the package holds the name but cannot read it, `unreadable` says
    // why and so does the last-error code (ERROR_FILE_ENCRYPTED or ERROR_NOT_SUPPORTED).
    [[nodiscard]] std::unique_ptr<SkinImage> LoadImage(const std::wstring& name, UnreadableEntry* unreadable = nullptr);
    // LoadImage by the first name, or when that gives none, by the second; `unreadable`
    // describes the first of the two names the package holds but cannot read.
    [[nodiscard]] std::unique_ptr<SkinImage> LoadImage(const SkinImageNames& names,
                                                       UnreadableEntry* unreadable = nullptr);

    void Close() noexcept;

    // Where loose files are looked for from now on (empty: the current folder, as the launcher
    // started in the game's folder finds them); a trailing backslash is added.
    void SetLooseFileFolder(std::wstring folder);

    // The package bytes as minizip's file functions see them.
    struct MemoryFile {
        const std::uint8_t* data = nullptr;
        std::uint64_t size = 0;
        std::uint64_t position = 0;
    };

private:
    std::wstring looseFolder_;
    std::string content_;
    MemoryFile file_;
    void* zip_ = nullptr;  // unzFile over file_
};

// GDI+, which decodes the images PngImage.h leaves to it, is started by the first such
// decoding of the process, so that a run without one never loads it (base/Libraries.h), and
// stopped by StopGdiplus at the run's end. False when it cannot be loaded or started, the last-error code saying why
// (ERROR_MOD_NOT_FOUND for a missing gdiplus.dll); a later call tries again.
[[nodiscard]] bool StartGdiplus() noexcept;
// Shuts GDI+ down if StartGdiplus started it; no image may be decoded afterwards.
void StopGdiplus() noexcept;

// Decodes PNG (or any image GDI+ reads) bytes into an image, not yet premultiplied: a PNG of
// the usual form without GDI+ (tasks/dialog/PngImage.h), anything else through GDI+, started
// for it. Null with the last-error code set when neither gives an image.
[[nodiscard]] std::unique_ptr<SkinImage> DecodeImage(const std::uint8_t* bytes, std::size_t size);
// The same through GDI+ alone.
[[nodiscard]] std::unique_ptr<SkinImage> DecodeWithGdiplus(const std::uint8_t* bytes, std::size_t size);
// Decodes an image file; GDI+ is started only for a file that is there.
[[nodiscard]] std::unique_ptr<SkinImage> DecodeImageFile(const std::wstring& path);

// The process-wide package, read from the game's skin package on the first call that
// succeeds; later calls return true at once. A failed attempt is retried by the next call.
[[nodiscard]] bool OpenSkinPackage(const GameFolder& game);
// An image of the process-wide package (SkinPackage::LoadImage) with its bitmap made, for the
// dialog to draw; null also when GDI refuses the bitmap.
[[nodiscard]] std::unique_ptr<SkinImage> LoadSkinImage(const std::wstring& name, UnreadableEntry* unreadable = nullptr);
// The image by its first name, or when that gives none, by its second.
[[nodiscard]] std::unique_ptr<SkinImage> LoadSkinImage(const SkinImageNames& names,
                                                       UnreadableEntry* unreadable = nullptr);

}  // namespace kickoff
