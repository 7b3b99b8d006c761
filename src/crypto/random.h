#pragma once
// The two random sources: the fast clock-seeded general generator (salts, IVs, padding,
// armour fill, wipe keys) and the pool generator, a PC1 keystream keyed from collected
// entropy (session keys, exponents, signature nonces, prime search starts).

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/pc1.h"

namespace sarvel {

class GeneralRandom {
  public:
    explicit GeneralRandom(uint32_t seed) : seed(seed) {}
    // Seeded from the UTC time of day in milliseconds.
    static GeneralRandom FromClock();
    // An integer in 0..n-1: seed = seed * 134775813 + 1, result = high word of n * seed.
    uint32_t Next(uint32_t n);
    uint8_t Byte() { return static_cast<uint8_t>(Next(256)); }
    void Fill(uint8_t* out, size_t count);

    uint32_t seed;
};

// Anything that hands out secret random bytes (the pool generator, or a fixed source in tests).
class RandomBytes {
  public:
    virtual ~RandomBytes() = default;
    virtual void PoolRandomBytes(size_t count, uint8_t* buffer) = 0;
};

// Collects entropy into the 20 pool bytes, which arrive pre-filled from the general
// generator. The workbench does this from key presses, the command line from the operating
// system's random source.
class EntropyCollector {
  public:
    virtual ~EntropyCollector() = default;
    virtual void CollectEntropy(std::array<uint8_t, 20>& pool) = 0;
};

// Fills the pool from getrandom(2).
class SystemEntropy : public EntropyCollector {
  public:
    void CollectEntropy(std::array<uint8_t, 20>& pool) override;
};

// The pool generator. Seeds itself on first use: the pool is filled from the general
// generator, the collector mixes in its entropy, SHA-1 condenses the 20 bytes and the first
// 10 bytes of the digest area key the pool's own PC1 state.
class PoolRandom : public RandomBytes {
  public:
    PoolRandom(GeneralRandom& general, EntropyCollector& collector)
        : general_(general), collector_(collector) {}
    void PoolRandomBytes(size_t count, uint8_t* buffer) override;
    bool Seeded() const { return seeded_; }

  private:
    void Seed();
    GeneralRandom& general_;
    EntropyCollector& collector_;
    Pc1State state_;
    bool seeded_ = false;
};

}  // namespace sarvel
