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
// Entry names are at most this many bytes in the ANSI code page; a longer name is never found.
constexpr std::size_t kMaxSkinEntryNameBytes = 255;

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

    // The uncompressed bytes of the first entry named `name` (letters a to z compared without
    // regard to case). False for a name that is not in the package or not expressible in the
    // ANSI code page, an entry larger than kMaxSkinEntryBytes, or one that does not read back
    // whole (empty, truncated, damaged).
    [[nodiscard]] bool ReadEntry(const std::wstring& name, std::vector<std::uint8_t>& bytes);

    // The image of entry `name`, or of the loose file `name` relative to the current folder
    // when the package has no usable entry of that name; premultiplied. Null when neither
    // gives an image.
    [[nodiscard]] std::unique_ptr<SkinImage> LoadImage(const std::wstring& name);
    // LoadImage by the first name, or when that gives none, by the second.
    [[nodiscard]] std::unique_ptr<SkinImage> LoadImage(const SkinImageNames& names);

    void Close() noexcept;

    // The package bytes as minizip's file functions see them.
    struct MemoryFile {
        const std::uint8_t* data = nullptr;
        std::uint64_t size = 0;
        std::uint64_t position = 0;
    };

private:

    std::string content_;
    MemoryFile file_;
    void* zip_ = nullptr;  // unzFile over file_
};

// Decodes PNG (or any image GDI+ reads) bytes into an image, not yet premultiplied.
[[nodiscard]] std::unique_ptr<SkinImage> DecodeImage(const std::uint8_t* bytes, std::size_t size);
// Decodes an image file.
[[nodiscard]] std::unique_ptr<SkinImage> DecodeImageFile(const std::wstring& path);

// The process-wide package, read from the game's skin package on the first call that
// succeeds; later calls return true at once. A failed attempt is retried by the next call.
[[nodiscard]] bool OpenSkinPackage(const GameFolder& game);
// An image of the process-wide package (SkinPackage::LoadImage).
[[nodiscard]] std::unique_ptr<SkinImage> LoadSkinImage(const std::wstring& name);
// The image by its first name, or when that gives none, by its second.
[[nodiscard]] std::unique_ptr<SkinImage> LoadSkinImage(const SkinImageNames& names);

}  // namespace kickoff
