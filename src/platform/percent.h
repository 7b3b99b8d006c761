#pragma once
// The percentage a progress meter shows for done out of total, rounded to the nearest whole
// percent and never above 100; 0 while the total is unknown (zero).

#include <cstdint>

namespace sarvel {

inline int Percent(uint64_t done, uint64_t total) {
    if (total == 0) return 0;
    uint64_t p = (done * 100 + total / 2) / total;
    return static_cast<int>(p > 100 ? 100 : p);
}

}  // namespace sarvel
