#pragma once
// The list phase: the parent posts the names to process at offset 4 of the block (each ended
// by a NUL, an empty name ending the list; the list may run on past archiveName), and the
// host keeps them in the library's form.

#include "archost/HostBlock.h"

#include <vector>

namespace archost {

// Replaces `list` whole with the posted names, each followed by a carriage return, then one
// NUL: the names a and b become a CR b CR NUL, an empty list a lone NUL. The list is looked
// for only inside the block: one whose end is missing leaves `list` as it was and fails with
// ERROR_INVALID_DATA; no memory for the copy fails with ERROR_NOT_ENOUGH_MEMORY.
[[nodiscard]] bool TakeNameList(const HostBlock& block, std::vector<char>& list) noexcept;

// True when archiveName, destDir and password each hold their NUL inside their field: the
// library gets them as pointers into the block and would read on past a field without one.
[[nodiscard]] bool StartTextsEnded(const HostBlock& block) noexcept;

}  // namespace archost
