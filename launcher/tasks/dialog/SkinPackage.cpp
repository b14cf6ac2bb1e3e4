#include "tasks/dialog/SkinPackage.h"

#include "base/ScopeExit.h"
#include "base/WholeFile.h"

#include <windows.h>
#include <minizip/unzip.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>

namespace kickoff {

namespace {

namespace gdip = Gdiplus::DllExports;

// minizip's file functions over the package held in memory: the "file" is the MemoryFile
// given as opaque, whatever name minizip passes.
voidpf ZCALLBACK MemoryOpen(voidpf opaque, const void* /*name*/, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) {
        return nullptr;
    }
    return opaque;
}

uLong ZCALLBACK MemoryRead(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size)
{
    auto* file = static_cast<SkinPackage::MemoryFile*>(stream);
    const std::uint64_t left = file->size - file->position;
    const uLong count = static_cast<uLong>(std::min<std::uint64_t>(size, left));
    std::memcpy(buffer, file->data + file->position, count);
    file->position += count;
    return count;
}

uLong ZCALLBACK MemoryWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK MemoryTell(voidpf /*opaque*/, voidpf stream)
{
    return static_cast<SkinPackage::MemoryFile*>(stream)->position;
}

long ZCALLBACK MemorySeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* file = static_cast<SkinPackage::MemoryFile*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = file->size; break;
    default: return -1;
    }
    // Offsets come from the archive's own records: one that points outside the buffer is
    // damage, refused rather than followed.
    if (offset > file->size || base > file->size - offset) {
        return -1;
    }
    file->position = base + offset;
    return 0;
}

int ZCALLBACK MemoryClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK MemoryError(voidpf, voidpf)
{
    return 0;
}

std::unique_ptr<SkinImage> ImportBitmap(Gdiplus::GpBitmap* bitmap)
{
    UINT width = 0;
    UINT height = 0;
    Gdiplus::PixelFormat format = 0;
    if (gdip::GdipGetImageWidth(bitmap, &width) != Gdiplus::Ok ||
        gdip::GdipGetImageHeight(bitmap, &height) != Gdiplus::Ok ||
        gdip::GdipGetImagePixelFormat(bitmap, &format) != Gdiplus::Ok) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    if (width == 0 || height == 0 || width > kMaxSkinImageSide || height > kMaxSkinImageSide) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    bool alpha = (format & PixelFormatAlpha) != 0;
    if (!alpha && (format & PixelFormatIndexed) != 0) {
        // A paletted picture is transparent when its palette says so.
        INT paletteBytes = 0;
        if (gdip::GdipGetImagePaletteSize(bitmap, &paletteBytes) == Gdiplus::Ok &&
            paletteBytes >= static_cast<INT>(sizeof(Gdiplus::ColorPalette))) {
            std::vector<std::uint8_t> palette(static_cast<std::size_t>(paletteBytes));
            auto* colours = reinterpret_cast<Gdiplus::ColorPalette*>(palette.data());
            alpha = gdip::GdipGetImagePalette(bitmap, colours, paletteBytes) == Gdiplus::Ok &&
                    (colours->Flags & Gdiplus::PaletteFlagsHasAlpha) != 0;
        }
    }
    const int bits = alpha ? 32 : 24;
    std::unique_ptr<SkinImage> image =
        SkinImage::Create(static_cast<int>(width), static_cast<int>(height), bits, alpha);
    if (!image) {
        return nullptr;
    }
    Gdiplus::GpRect area(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    Gdiplus::BitmapData data{};
    if (gdip::GdipBitmapLockBits(bitmap, &area, Gdiplus::ImageLockModeRead,
                                 alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB, &data) != Gdiplus::Ok) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (bits / 8);
    for (UINT row = 0; row < height; ++row) {
        std::memcpy(image->pixels() + row * image->stride(),
                    static_cast<const std::uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(row) * data.Stride,
                    rowBytes);
    }
    gdip::GdipBitmapUnlockBits(bitmap, &data);
    return image;
}

std::unique_ptr<SkinImage> ImportAndDispose(Gdiplus::GpBitmap* bitmap)
{
    auto dispose = ScopeExit([bitmap] { gdip::GdipDisposeImage(bitmap); });
    return ImportBitmap(bitmap);
}

}  // namespace

std::unique_ptr<SkinImage> DecodeImage(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
    if (block == nullptr) {
        return nullptr;
    }
    auto freeBlock = ScopeExit([block] { GlobalFree(block); });
    std::memcpy(block, bytes, size);
    IStream* stream = nullptr;
    // The stream does not free the block: freeBlock does, after the stream is released.
    if (FAILED(CreateStreamOnHGlobal(block, FALSE, &stream))) {
        return nullptr;
    }
    auto release = ScopeExit([stream] { stream->Release(); });
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (gdip::GdipCreateBitmapFromStream(stream, &bitmap) != Gdiplus::Ok || bitmap == nullptr) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return ImportAndDispose(bitmap);
}

std::unique_ptr<SkinImage> DecodeImageFile(const std::wstring& path)
{
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (gdip::GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Gdiplus::Ok || bitmap == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return ImportAndDispose(bitmap);
}

SkinPackage::~SkinPackage()
{
    Close();
}

void SkinPackage::Close() noexcept
{
    if (zip_ != nullptr) {
        unzClose(static_cast<unzFile>(zip_));
        zip_ = nullptr;
    }
    content_.clear();
    content_.shrink_to_fit();
    file_ = {};
}

bool SkinPackage::Open(const std::wstring& path)
{
    Close();
    try {
        if (!ReadWholeFile(path, content_, kMaxSkinPackageBytes)) {
            return false;
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    file_ = MemoryFile{reinterpret_cast<const std::uint8_t*>(content_.data()), content_.size(), 0};
    zlib_filefunc64_def functions{};
    functions.zopen64_file = MemoryOpen;
    functions.zread_file = MemoryRead;
    functions.zwrite_file = MemoryWrite;
    functions.ztell64_file = MemoryTell;
    functions.zseek64_file = MemorySeek;
    functions.zclose_file = MemoryClose;
    functions.zerror_file = MemoryError;
    functions.opaque = &file_;
    zip_ = unzOpen2_64("Res.dat", &functions);
    if (zip_ == nullptr) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    return true;
}

bool SkinPackage::ReadEntry(const std::wstring& name, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (zip_ == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const auto zip = static_cast<unzFile>(zip_);
    // A name the code page cannot spell is not looked for: its "?" stand-ins could match
    // another entry.
    char ansi[kMaxSkinEntryNameBytes + 1] = {};
    BOOL usedDefault = FALSE;
    const int length = name.empty() ? 0
                                    : WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(),
                                                          static_cast<int>(name.size()), ansi,
                                                          static_cast<int>(kMaxSkinEntryNameBytes), nullptr, &usedDefault);
    if (length <= 0 || usedDefault) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    ansi[length] = '\0';
    // 2: letters compared without regard to case, every other byte exactly.
    if (unzLocateFile(zip, ansi, 2) != UNZ_OK) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    if (info.uncompressed_size == 0 || info.uncompressed_size > kMaxSkinEntryBytes) {
        SetLastError(info.uncompressed_size == 0 ? ERROR_INVALID_DATA : ERROR_FILE_TOO_LARGE);
        return false;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    auto closeEntry = ScopeExit([zip] { unzCloseCurrentFile(zip); });
    try {
        bytes.resize(static_cast<std::size_t>(info.uncompressed_size));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - filled, 1u << 20));
        const int got = unzReadCurrentFile(zip, bytes.data() + filled, chunk);
        if (got <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // An entry that gives fewer bytes than its directory states is cut short or damaged.
    if (filled != bytes.size()) {
        bytes.clear();
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

std::unique_ptr<SkinImage> SkinPackage::LoadImage(const std::wstring& name)
{
    std::unique_ptr<SkinImage> image;
    if (zip_ != nullptr) {
        std::vector<std::uint8_t> bytes;
        if (ReadEntry(name, bytes)) {
            image = DecodeImage(bytes.data(), bytes.size());
        }
    }
    if (!image) {
        image = DecodeImageFile(name);
    }
    if (image) {
        image->Premultiply();
    }
    return image;
}

std::unique_ptr<SkinImage> SkinPackage::LoadImage(const SkinImageNames& names)
{
    std::unique_ptr<SkinImage> image = LoadImage(names.first);
    return image ? std::move(image) : LoadImage(names.second);
}

namespace {

// The package of the process, opened once.
SkinPackage& Skin()
{
    static SkinPackage package;
    return package;
}

}  // namespace

bool OpenSkinPackage(const GameFolder& game)
{
    SkinPackage& package = Skin();
    if (package.isOpen()) {
        return true;
    }
    if (game.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return package.Open(game.SkinPackagePath());
}

std::unique_ptr<SkinImage> LoadSkinImage(const std::wstring& name)
{
    return Skin().LoadImage(name);
}

std::unique_ptr<SkinImage> LoadSkinImage(const SkinImageNames& names)
{
    return Skin().LoadImage(names);
}

}  // namespace kickoff
