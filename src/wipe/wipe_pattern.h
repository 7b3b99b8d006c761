#pragma once
// The random bytes the wipes write, under a key of 32 bytes drawn from the general generator
// for every run. Nothing outside the disk ever sees these bytes, so the generator only has
// to be unpredictable and fast: AES-128 in counter mode on the processor's AES instructions
// (the first 16 key bytes are the AES key, the last 16 the first counter block), and the
// ChaCha20 keystream under all 32 bytes on processors without them.

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/aes_ctr.h"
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
    void Fill(size_t length, uint8_t* buffer) {
        useAes_ ? aes_.Fill(length, buffer) : chacha_.Fill(length, buffer);
    }

  private:
    void SetKey(const Key& key);

    const bool useAes_ = AesCtr::Supported();
    AesCtr aes_;
    ChaCha20 chacha_;
};

}  // namespace sarvel
