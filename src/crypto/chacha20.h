#pragma once
// The ChaCha20 keystream (20 rounds, 64-bit block counter, 64-bit nonce), eight blocks at a
// time in vector registers. It makes the wipe patterns: bytes that nobody may predict, at the
// speed of the disk.

#include <cstddef>
#include <cstdint>

namespace sarvel {

// Which block function to use: the fastest the processor runs, or the portable one (tests
// check both on any machine).
enum class ChaChaKernels { Fastest, Portable };

class ChaCha20 {
  public:
    ChaCha20() = default;
    ~ChaCha20();
    ChaCha20(const ChaCha20&) = delete;
    ChaCha20& operator=(const ChaCha20&) = delete;

    // Starts the keystream of this key and nonce at block 0.
    void SetKey(const uint8_t key[32], uint64_t nonce,
                ChaChaKernels kernels = ChaChaKernels::Fastest);
    // Overwrites buffer with the next length keystream bytes.
    void Fill(size_t length, uint8_t* buffer);

  private:
    static constexpr size_t kBatch = 8 * 64;  // eight blocks
    void Batch(uint8_t* out);

    uint32_t input_[16] = {};     // constants, key, counter, nonce
    uint8_t spare_[kBatch] = {};  // keystream made but not handed out yet
    size_t spareAt_ = kBatch;
    bool portable_ = true;
};

}  // namespace sarvel
