#pragma once
// The AES-128 keystream in counter mode: the 16-byte counter block is one big-endian number
// that goes up by one per block. It runs on the processor's AES instructions, eight blocks
// at a time, and only where they exist (Supported()); callers keep another keystream for
// processors without them.

#include <cstddef>
#include <cstdint>

namespace sarvel {

class AesCtr {
  public:
    // True on x86-64 processors with the AES and SSE4.1 instructions.
    static bool Supported();

    AesCtr() = default;
    ~AesCtr();
    AesCtr(const AesCtr&) = delete;
    AesCtr& operator=(const AesCtr&) = delete;

    // Starts the keystream of this key at this counter block. Only when Supported().
    void SetKey(const uint8_t key[16], const uint8_t counter[16]);
    // Overwrites buffer with the next length keystream bytes.
    void Fill(size_t length, uint8_t* buffer);

  private:
    static constexpr size_t kBatch = 8 * 16;  // eight blocks
    void Batch(uint8_t* out);

    alignas(16) uint8_t roundKeys_[11 * 16] = {};
    uint64_t counterHigh_ = 0;  // bytes 0..7 of the counter block, as a number
    uint64_t counterLow_ = 0;   // bytes 8..15
    uint8_t spare_[kBatch] = {};
    size_t spareAt_ = kBatch;
};

}  // namespace sarvel
