#include "tasks/dialog/SkinPackage.h"

#include "base/FileSystem.h"
#include "base/Libraries.h"
#include "base/ScopeExit.h"
#include "base/TextHelpers.h"
#include "base/WholeFile.h"
#include "tasks/dialog/PngImage.h"

#include <windows.h>
#include <minizip/unzip.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <mutex>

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

// Bits of an entry's general purpose flag and its compression methods (PKWARE's APPNOTE,
// 4.4.4 and 4.4.5).
constexpr uLong kFlagEncrypted = 0x0001;
constexpr uLong kFlagStrongEncryption = 0x0040;
constexpr uLong kFlagUtf8Name = 0x0800;
constexpr uLong kMethodStored = 0;
constexpr uLong kMethodDeflate = 8;
// WinZip's AES encryption stands in the method field (AE-x), the real method in an extra field.
constexpr uLong kMethodAes = 99;
// A local file header: signature, version, flags at offset 6, ..., 30 bytes before the name.
constexpr std::uint64_t kLocalHeaderBytes = 30;
constexpr std::uint64_t kLocalFlagsOffset = 6;

// A name as the lookup compares it: "\" as "/" (some Windows archivers write backslashes),
// letters a to z as A to Z, every other character as it is.
std::wstring LookupForm(std::wstring name)
{
    for (wchar_t& c : name) {
        if (c == L'\\') {
            c = L'/';
        } else if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return name;
}

// An entry's stored name as text: UTF-8 for an entry flagged so, else the seat's ANSI code
// page. False for bytes that are not valid text in that encoding: such a name matches nothing.
bool DecodeEntryName(const char* bytes, std::size_t length, bool utf8, std::wstring& name)
{
    // Every byte gives at most one UTF-16 unit, in UTF-8 and in the ANSI code pages alike.
    wchar_t text[kMaxSkinEntryNameBytes];
    if (length == 0 || length > kMaxSkinEntryNameBytes) {
        return false;
    }
    const int chars = MultiByteToWideChar(utf8 ? CP_UTF8 : CP_ACP, MB_ERR_INVALID_CHARS, bytes,
                                          static_cast<int>(length), text, static_cast<int>(kMaxSkinEntryNameBytes));
    if (chars <= 0) {
        return false;
    }
    name.assign(text, static_cast<std::size_t>(chars));
    return true;
}

// Makes the first entry named `name` (as LookupForm compares) the current entry of `zip` and
// gives its directory record.
bool FindEntry(unzFile zip, const std::wstring& name, unz_file_info64& info)
{
    const std::wstring wanted = LookupForm(name);
    if (!wanted.empty()) {
        // Stops at the end of the directory or at its first damaged record, as minizip's own
        // search does.
        for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
            // The name is outside input: only its first kMaxSkinEntryNameBytes + 1 bytes are
            // copied, and a longer name is passed over.
            char stored[kMaxSkinEntryNameBytes + 1] = {};
            info = {};
            if (unzGetCurrentFileInfo64(zip, &info, stored, sizeof(stored), nullptr, 0, nullptr, 0) != UNZ_OK) {
                break;
            }
            std::wstring entryName;
            if (info.size_filename <= kMaxSkinEntryNameBytes &&
                DecodeEntryName(stored, info.size_filename, (info.flag & kFlagUtf8Name) != 0, entryName) &&
                LookupForm(std::move(entryName)) == wanted) {
                return true;
            }
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
}

// The general purpose flags of the local header of `zip`'s open entry, whose stored name is
// `nameBytes` long. minizip reads the data after that header but takes the flags from the
// directory alone; the two may disagree in a hostile file. False when the header is not where
// minizip found it.
bool OpenEntryLocalFlags(unzFile zip, const SkinPackage::MemoryFile& file, std::uint64_t nameBytes,
                         std::uint16_t& flags)
{
    // The data begins after the header, the name (as long as the directory's: minizip checks)
    // and the local extra field.
    const std::uint64_t data = unzGetCurrentFileZStreamPos64(zip);
    const int extra = unzGetLocalExtrafield(zip, nullptr, 0);
    if (extra < 0) {
        return false;
    }
    const std::uint64_t before = kLocalHeaderBytes + nameBytes + static_cast<std::uint64_t>(extra);
    if (data < before || data > file.size) {
        return false;
    }
    const std::uint8_t* header = file.data + (data - before);
    if (std::memcmp(header, "PK\x03\x04", 4) != 0) {
        return false;
    }
    flags = static_cast<std::uint16_t>(header[kLocalFlagsOffset] | (header[kLocalFlagsOffset + 1] << 8));
    return true;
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

// The GDI+ session of the process: a token while started.
std::mutex g_gdiplusLock;
ULONG_PTR g_gdiplusToken = 0;

}  // namespace

bool StartGdiplus() noexcept
{
    const std::lock_guard<std::mutex> guard(g_gdiplusLock);
    if (g_gdiplusToken != 0) {
        return true;
    }
    // Streams over memory come from ole32.
    if (!LoadSystemLibraries({L"gdiplus.dll", L"ole32.dll"})) {
        return false;
    }
    const Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    const Gdiplus::Status status = Gdiplus::GdiplusStartup(&token, &input, nullptr);
    if (status != Gdiplus::Ok || token == 0) {
        SetLastError(status == Gdiplus::OutOfMemory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_DLL_INIT_FAILED);
        return false;
    }
    g_gdiplusToken = token;
    return true;
}

void StopGdiplus() noexcept
{
    const std::lock_guard<std::mutex> guard(g_gdiplusLock);
    if (g_gdiplusToken != 0) {
        Gdiplus::GdiplusShutdown(g_gdiplusToken);
        g_gdiplusToken = 0;
    }
}

std::unique_ptr<SkinImage> DecodeImage(const std::uint8_t* bytes, std::size_t size)
{
    if (std::unique_ptr<SkinImage> image = DecodePlainPng(bytes, size)) {
        return image;
    }
    return DecodeWithGdiplus(bytes, size);
}

std::unique_ptr<SkinImage> DecodeWithGdiplus(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    if (!StartGdiplus()) {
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
    // The loose file is the fallback for every name the package lacks: most are not there.
    if (!PathExists(path)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (!StartGdiplus()) {
        return nullptr;
    }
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

const wchar_t* ZipMethodName(std::uint16_t method) noexcept
{
    switch (method) {
    case 0: return L"stored";
    case 1: return L"Shrink";
    case 2:
    case 3:
    case 4:
    case 5: return L"Reduce";
    case 6: return L"Implode";
    case 8: return L"Deflate";
    case 9: return L"Deflate64";
    case 10: return L"PKWARE DCL Implode";
    case 12: return L"bzip2";
    case 14: return L"LZMA";
    case 18: return L"IBM TERSE";
    case 19: return L"IBM LZ77";
    case 20:
    case 93: return L"Zstandard";
    case 94: return L"MP3";
    case 95: return L"XZ";
    case 96: return L"JPEG";
    case 97: return L"WavPack";
    case 98: return L"PPMd";
    default: return nullptr;
    }
}

std::wstring DescribeUnreadable(const UnreadableEntry& entry)
{
    if (entry.encrypted) {
        return L"in the package but encrypted";
    }
    const wchar_t* method = ZipMethodName(entry.method);
    return method != nullptr
               ? FormatText(L"in the package but compressed with %s (method %u), which the launcher does not read",
                            method, static_cast<unsigned>(entry.method))
               : FormatText(L"in the package but compressed with method %u, which the launcher does not read",
                            static_cast<unsigned>(entry.method));
}

bool SkinPackage::ReadEntry(const std::wstring& name, std::vector<std::uint8_t>& bytes, UnreadableEntry* unreadable)
{
    bytes.clear();
    if (unreadable != nullptr) {
        *unreadable = {};
    }
    if (zip_ == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const auto zip = static_cast<unzFile>(zip_);
    unz_file_info64 info{};
    if (!FindEntry(zip, name, info)) {
        return false;
    }
    // There, but not for the launcher to read: said as such, not as missing. minizip would read
    // encrypted bytes as they are and bzip2 data as if stored.
    const auto refuse = [&](bool encrypted) {
        if (unreadable != nullptr) {
            *unreadable = UnreadableEntry{name, encrypted, static_cast<std::uint16_t>(info.compression_method)};
        }
        SetLastError(encrypted ? ERROR_FILE_ENCRYPTED : ERROR_NOT_SUPPORTED);
        return false;
    };
    if ((info.flag & (kFlagEncrypted | kFlagStrongEncryption)) != 0 || info.compression_method == kMethodAes) {
        return refuse(true);
    }
    if (info.compression_method != kMethodStored && info.compression_method != kMethodDeflate) {
        return refuse(false);
    }
    if (info.uncompressed_size == 0 || info.uncompressed_size > kMaxSkinEntryBytes) {
        SetLastError(info.uncompressed_size == 0 ? ERROR_INVALID_DATA : ERROR_FILE_TOO_LARGE);
        return false;
    }
    // minizip refuses a local header whose method differs from the directory's.
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    auto closeEntry = ScopeExit([zip] { unzCloseCurrentFile(zip); });
    std::uint16_t localFlags = 0;
    if (!OpenEntryLocalFlags(zip, file_, info.size_filename, localFlags)) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    // The local header alone may call the data encrypted: it is not read as plain.
    if ((localFlags & (kFlagEncrypted | kFlagStrongEncryption)) != 0) {
        return refuse(true);
    }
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

std::unique_ptr<SkinImage> SkinPackage::LoadImage(const std::wstring& name, UnreadableEntry* unreadable)
{
    UnreadableEntry entry;
    std::unique_ptr<SkinImage> image;
    if (zip_ != nullptr) {
        std::vector<std::uint8_t> bytes;
        if (ReadEntry(name, bytes, &entry)) {
            image = DecodeImage(bytes.data(), bytes.size());
        }
    }
    if (!image) {
        std::wstring loose = name;
        std::replace(loose.begin(), loose.end(), L'/', L'\\');
        image = DecodeImageFile(looseFolder_ + loose);
    }
    if (image) {
        image->Premultiply();
        entry = {};
    } else if (entry.found()) {
        // No loose file either: what stands in the way is the entry that cannot be read.
        SetLastError(entry.encrypted ? ERROR_FILE_ENCRYPTED : ERROR_NOT_SUPPORTED);
    }
    if (unreadable != nullptr) {
        *unreadable = std::move(entry);
    }
    return image;
}

void SkinPackage::SetLooseFileFolder(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\') {
        folder += L'\\';
    }
    looseFolder_ = std::move(folder);
}

std::unique_ptr<SkinImage> SkinPackage::LoadImage(const SkinImageNames& names, UnreadableEntry* unreadable)
{
    UnreadableEntry first;
    std::unique_ptr<SkinImage> image = LoadImage(names.first, &first);
    if (!image) {
        const DWORD firstError = GetLastError();
        UnreadableEntry second;
        image = LoadImage(names.second, &second);
        if (!image && first.found()) {
            // The first name's unreadable entry says more than whatever the second gave.
            second = std::move(first);
            SetLastError(firstError);
        }
        first = std::move(second);
    }
    if (unreadable != nullptr) {
        *unreadable = std::move(first);
    }
    return image;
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

namespace {

// The dialog draws what it loads: its bitmap is made here, and an image GDI refuses one is no
// image, as it always was.
std::unique_ptr<SkinImage> ToDraw(std::unique_ptr<SkinImage> image)
{
    if (image && image->bitmap() == nullptr) {
        return nullptr;
    }
    return image;
}

}  // namespace

std::unique_ptr<SkinImage> LoadSkinImage(const std::wstring& name, UnreadableEntry* unreadable)
{
    return ToDraw(Skin().LoadImage(name, unreadable));
}

std::unique_ptr<SkinImage> LoadSkinImage(const SkinImageNames& names, UnreadableEntry* unreadable)
{
    return ToDraw(Skin().LoadImage(names, unreadable));
}

}  // namespace kickoff
