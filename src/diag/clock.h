// Quiet clock readings for the print itself (it must not report through itself).
#pragma once

#include <cstdint>

namespace camcore {

// Monotonic milliseconds; false when the clock cannot be read.
bool MonotonicMs(uint64_t* out);

}  // namespace camcore
