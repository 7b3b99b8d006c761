#pragma once
// The eight CAST-128 substitution boxes; index 0 is S1. S1..S4 serve the round function,
// S5..S8 the key schedule.

#include <cstdint>

namespace sarvel {

extern const uint32_t kCast128SBoxes[8][256];

}  // namespace sarvel
