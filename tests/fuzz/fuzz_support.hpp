// Shared by the libFuzzer targets: a check that aborts (so libFuzzer reports the input) when one
// of the code's own promises does not hold.
#pragma once

#include <cstdlib>

namespace morvela::fuzz {

inline void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace morvela::fuzz
