#pragma once
// The random bytes the wipes write: PC1 keystream from two generators, each keyed with ten
// bytes of the general generator. They fill the two halves of every chunk in one loop: a
// single keystream is a chain of dependent steps, and two independent chains side by side
// let the processor work on both at once, which nearly doubles the rate.

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/random.h"

namespace sarvel {

class WipePattern {
  public:
    using Key = std::array<uint8_t, 10>;

    // Keys both generators from the general generator, first key first.
    explicit WipePattern(GeneralRandom& random);
    WipePattern(const Key& first, const Key& second);
    ~WipePattern();
    WipePattern(const WipePattern&) = delete;
    WipePattern& operator=(const WipePattern&) = delete;

    // Overwrites buffer with length fresh bytes: the first ceil(length / 2) from the first
    // generator, the rest from the second.
    void Fill(size_t length, uint8_t* buffer);

  private:
    struct Lane {
        uint32_t s[256];
        uint32_t i;
        uint32_t j;
    };
    static void SetKey(Lane& lane, const Key& key);
    Lane lanes_[2];
};

}  // namespace sarvel
