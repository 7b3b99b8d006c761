#pragma once
// The table of odd primes below 65536 that the prime search sieves with: a bit array of
// 32768 bits in which bit i stands for the odd number 2i + 1 and is set when it is prime.

#include <array>
#include <cstddef>
#include <cstdint>

namespace sarvel {

class SmallPrimeTable {
  public:
    static constexpr size_t kBits = 32768;
    static constexpr size_t kMaxPrimes = 6541;  // odd primes 3..65521

    // Fills the table: every bit set except bit 0 (the number 1), then for each m = 2i + 1
    // still marked, the odd multiples 3m, 5m, ... are cleared.
    void BuildSmallPrimes();

    bool bit(size_t i) const { return (words_[i / 32] >> (i % 32)) & 1u; }
    // The odd primes in ascending order, as read from the table.
    const uint16_t* primes() const { return primes_.data(); }
    size_t count() const { return count_; }

  private:
    std::array<uint32_t, kBits / 32> words_{};
    std::array<uint16_t, kMaxPrimes> primes_{};
    size_t count_ = 0;
};

}  // namespace sarvel
