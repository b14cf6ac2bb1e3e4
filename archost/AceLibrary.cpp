#include "archost/AceLibrary.h"

#include "archost/AceHandlers.h"
#include "archost/GuardedCall.h"

#include <cwchar>
#include <iterator>

namespace archost {

namespace {

constexpr wchar_t kLibraryName[] = L"UnAceV2.Dll";
constexpr DWORD kModulePathChars = 2048;
// Lent to the library at initialisation for the process's lifetime; the host never reads it.
constexpr std::uint32_t kLentBufferBytes = 8192;
char g_lentBuffer[kLentBufferBytes];
// The library reads the texts it is given as empty ones; it gets a writable byte, not a literal.
char g_emptyText[1];

template <typename Function>
[[nodiscard]] bool Resolve(HMODULE module, const char* name, Function& function) noexcept
{
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

// The fields the test and extract records share; the rest stays zero.
template <typename Record>
Record NamesRecord(std::vector<char>& names, std::uint32_t flag) noexcept
{
    Record record{};
    record.emptyText0 = g_emptyText;
    record.names = names.data();
    record.emptyText8 = g_emptyText;
    record.flagAt12 = flag;
    return record;
}

// Makes a call into the library behind the guard. False, with the code of the structured
// exception that ended the call as the last-error code, when the call did not complete.
template <typename Call>
[[nodiscard]] bool CallLibrary(Call call, int& result) noexcept
{
    DWORD exceptionCode = 0;
    if (!CallGuarded(call, result, exceptionCode)) {
        SetLastError(exceptionCode);
        return false;
    }
    return true;
}

}  // namespace

bool LoadAceLibrary(AceLibrary& library) noexcept
{
    wchar_t path[kModulePathChars];
    const DWORD length = GetModuleFileNameW(nullptr, path, kModulePathChars);
    if (length == 0) {
        return false;
    }
    if (length >= kModulePathChars) {
        // A cut path would name some other folder.
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // Only the full path in the host's own folder: a bare name would let the library search
    // find a planted UnAceV2.Dll in the current folder.
    wchar_t* const slash = std::wcsrchr(path, L'\\');
    if (slash == nullptr) {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    const std::size_t folderChars = static_cast<std::size_t>(slash + 1 - path);
    if (folderChars + std::size(kLibraryName) > kModulePathChars) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::wmemcpy(slash + 1, kLibraryName, std::size(kLibraryName));

    UniqueModule module(LoadLibraryW(path));
    if (!module) {
        return false;
    }
    const HMODULE handle = module.get();
    AceLibrary found;
    // Never called, but the library is incomplete without them.
    FARPROC readArchiveData = nullptr;
    FARPROC list = nullptr;
    // The order of the library's interface; the first one missing ends the look-up.
    if (!Resolve(handle, "ACEInitDll", found.initDll) || !Resolve(handle, "ACEReadArchiveData", readArchiveData) ||
        !Resolve(handle, "ACEList", list) || !Resolve(handle, "ACETest", found.test) ||
        !Resolve(handle, "ACEExtract", found.extract)) {
        return false;
    }
    found.module = std::move(module);
    library = std::move(found);
    return true;
}

bool InitAceLibrary(const AceLibrary& library) noexcept
{
    // Kept for the process's lifetime: the library may hold on to the record it was given.
    static AceInitRecord init;
    init = AceInitRecord{};
    init.settingAt4 = 0x3FFFF;
    init.settingAt8 = 0x2FFFF;
    init.buffer = g_lentBuffer;
    init.bufferBytes = kLentBufferBytes;
    init.password = nullptr;  // a password query points the library's copy at the host's buffer
    init.emptyText = g_emptyText;
    init.infoHandler = OnInfoEvent;
    init.errorHandler = OnErrorEvent;
    init.requestHandler = OnRequestEvent;
    init.stateHandler = OnStateEvent;

    int ignored = 0;
    return CallLibrary([&library] { return library.initDll(&init); }, ignored);
}

bool RunAceOperation(const AceLibrary& library, HostBlock& block, std::vector<char>& names, int& result) noexcept
{
    // The parent's fields themselves, not copies: the library reads them from the block.
    if (block.testOnly != 0) {
        auto record = NamesRecord<AceTestRecord>(names, 0);
        record.password = block.password;
        return CallLibrary([&] { return library.test(block.archiveName, &record); }, result);
    }
    auto record = NamesRecord<AceExtractRecord>(names, 1);
    record.destDir = block.destDir;
    record.withoutPaths = block.keepPaths == 0 ? 1 : 0;
    record.password = block.password;
    return CallLibrary([&] { return library.extract(block.archiveName, &record); }, result);
}

}  // namespace archost
