#include "crypto/small_primes.h"

namespace sarvel {

void SmallPrimeTable::BuildSmallPrimes() {
    words_.fill(0xFFFFFFFFu);
    words_[0] &= ~1u;
    for (size_t i = 1; i < kBits / 2; ++i) {
        if (!bit(i)) continue;
        const size_t m = 2 * i + 1;
        // Bit 3i + 1 stands for 3m; each further step of m bits adds 2m.
        for (size_t j = 3 * i + 1; j < kBits; j += m) words_[j / 32] &= ~(1u << (j % 32));
    }
    count_ = 0;
    for (size_t i = 1; i < kBits && count_ < kMaxPrimes; ++i) {
        if (bit(i)) primes_[count_++] = static_cast<uint16_t>(2 * i + 1);
    }
}

}  // namespace sarvel
