#pragma once
// The standard Blowfish start-up tables.

#include <cstdint>

namespace sarvel {

extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

}  // namespace sarvel
