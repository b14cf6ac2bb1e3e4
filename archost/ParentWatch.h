#pragma once
// The process that started the host: the archiver parent. A host whose parent has ended stops
// waiting for replies that can never come, including in the waits that have no time limit.

#include "archost/Handles.h"

namespace archost {

class ParentWatch {
public:
    // Finds the process that started this one in the system's process list (never through
    // the block, which anyone holding the mapping can write). When it cannot be found or
    // opened for lack of rights, there is nothing to watch and waits keep to the protocol.
    void Attach() noexcept;

    // True once the parent has ended, or had ended before the host looked for it.
    [[nodiscard]] bool Gone() const noexcept;

private:
    UniqueHandle process_;
    mutable bool gone_ = false;
};

}  // namespace archost
