#pragma once
// Deterministic stand-ins for the pool generator.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "crypto/random.h"

namespace sarvel::testing {

// A fixed, well-mixed byte sequence (xorshift), different for each seed.
class CountingRandom : public RandomBytes {
  public:
    explicit CountingRandom(uint64_t seed = 0x9E3779B97F4A7C15ull) : state_(seed | 1) {}
    void PoolRandomBytes(size_t count, uint8_t* buffer) override {
        for (size_t i = 0; i < count; ++i) {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 7;
            state_ ^= state_ << 17;
            buffer[i] = static_cast<uint8_t>(state_ >> 24);
        }
    }

  private:
    uint64_t state_;
};

// Hands out the given bytes, then zeros, and counts what was taken.
class ScriptedRandom : public RandomBytes {
  public:
    explicit ScriptedRandom(std::deque<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    void PoolRandomBytes(size_t count, uint8_t* buffer) override {
        for (size_t i = 0; i < count; ++i) {
            buffer[i] = bytes_.empty() ? 0 : bytes_.front();
            if (!bytes_.empty()) bytes_.pop_front();
        }
        consumed += count;
    }
    size_t consumed = 0;

  private:
    std::deque<uint8_t> bytes_;
};

}  // namespace sarvel::testing
