#include "archost/NameList.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace archost {

bool TakeNameList(const HostBlock& block, std::vector<char>& list) noexcept
{
    const char* const first = reinterpret_cast<const char*>(&block) + kNameListOffset;
    const char* const blockEnd = reinterpret_cast<const char*>(&block) + kBlockBytes;
    // Measure: the list ends at the first empty name.
    const char* at = first;
    for (;;) {
        if (at == blockEnd) {
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
        if (*at == '\0') {
            break;
        }
        const void* nul = std::memchr(at, '\0', static_cast<std::size_t>(blockEnd - at));
        if (nul == nullptr) {
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
        at = static_cast<const char*>(nul) + 1;
    }
    const std::size_t size = static_cast<std::size_t>(at - first) + 1;
    try {
        list.resize(size);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // The parent may still be writing; the copy takes exactly the measured bytes and the
    // library's form is made in the host's own buffer, so the size found above holds.
    std::memcpy(list.data(), first, size - 1);
    for (std::size_t i = 0; i + 1 < size; ++i) {
        if (list[i] == '\0') {
            list[i] = '\r';
        }
    }
    list[size - 1] = '\0';
    return true;
}

bool StartTextsEnded(const HostBlock& block) noexcept
{
    const auto ended = [](const char* field, std::size_t bytes) {
        return std::memchr(field, '\0', bytes) != nullptr;
    };
    return ended(block.archiveName, sizeof(block.archiveName)) && ended(block.destDir, sizeof(block.destDir)) &&
           ended(block.password, sizeof(block.password));
}

}  // namespace archost
