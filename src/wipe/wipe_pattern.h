#pragma once
// The random bytes the wipes write: the ChaCha20 keystream under a key of 32 bytes drawn
// from the general generator for every run. Nothing outside the disk ever sees these bytes,
// so the generator only has to be unpredictable and fast; ChaCha20 is both, several times
// faster than the PC1 keystream that once made them.

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/chacha20.h"
#include "crypto/random.h"

namespace sarvel {

class WipePattern {
  public:
    using Key = std::array<uint8_t, 32>;

    // Keys the keystream from the general generator.
    explicit WipePattern(GeneralRandom& random);
    explicit WipePattern(const Key& key);
    WipePattern(const WipePattern&) = delete;
    WipePattern& operator=(const WipePattern&) = delete;

    // Overwrites buffer with length fresh bytes, continuing the keystream.
    void Fill(size_t length, uint8_t* buffer) { stream_.Fill(length, buffer); }

  private:
    ChaCha20 stream_;
};

}  // namespace sarvel
