#pragma once
// Waiting for the other side's state code: the only synchronisation between host and parent.

#include "archost/HostBlock.h"

#include <windows.h>

#include <cstdint>

namespace archost {

class ParentWatch;

enum class WaitResult {
    Seen,        // the state code came (or went, for a wait until it differs)
    TimedOut,    // limitMs passed first
    ParentGone,  // the parent has ended: nobody will write the state code any more
};

// Polls `state` until it equals `code` (untilEqual) or differs from it (!untilEqual), for at
// most limitMs milliseconds (0: no limit). In every pass the time limit is looked at before
// the state, with unsigned tick arithmetic so that the tick counter's wrap does no harm.
// `parent` may be null (the parent's own side of the protocol has nobody to watch).
[[nodiscard]] WaitResult WaitForState(const HostBlock& block, std::int32_t code, DWORD limitMs, bool untilEqual,
                                      const ParentWatch* parent) noexcept;

}  // namespace archost
