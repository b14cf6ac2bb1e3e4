#pragma once
// Small value types shared by every layer.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kickoff {

// Task ids as listed in [main] (idlist, addbrightadpos, transmit).
using IdList = std::vector<std::int32_t>;

// Lines of a section as (key, value) pairs, in file order.
using KeyValuePairs = std::vector<std::pair<std::wstring, std::wstring>>;

}  // namespace kickoff
