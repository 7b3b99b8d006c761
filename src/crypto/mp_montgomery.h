#pragma once
// Montgomery arithmetic on 64-bit limbs for odd moduli of up to 1536 bits: the engine behind
// the modular exponentiations. Values in Montgomery form are x·R mod m with R = 2^(64·words),
// always fully reduced (below m).

#include <cstddef>
#include <cstdint>

namespace sarvel {

constexpr size_t kMontMaxWords = 24;  // 1536 bits

// Which kernels to use: the fastest the processor runs, or the portable ones (tests check
// both on any machine).
enum class MontgomeryKernels { Fastest, Portable };

class MontgomeryModulus {
  public:
    // Sets up the modulus from its first n 32-bit limbs. Returns false, and must not be used,
    // when the modulus is even or zero.
    bool init(const uint32_t* modulus, size_t n,
              MontgomeryKernels kernels = MontgomeryKernels::Fastest);

    size_t words() const { return words_; }

    // r = a·b/R mod m. r may be a or b.
    void mul(uint64_t* r, const uint64_t* a, const uint64_t* b) const { mul_(r, a, b, m_, n0_); }
    // r = a²/R mod m. r may be a.
    void square(uint64_t* r, const uint64_t* a) const { square_(r, a, m_, n0_); }
    // r = 2·a mod m.
    void twice(uint64_t* r, const uint64_t* a) const;

    // r = x·R mod m for x given as n 32-bit limbs (any size up to the modulus's limb count
    // rounded up to whole 64-bit words; x need not be below m).
    void toMontgomery(uint64_t* r, const uint32_t* x, size_t n) const;
    // R mod m: the number 1 in Montgomery form.
    void one(uint64_t* r) const;
    // Leaves the plain value of a in out (n 32-bit limbs, zero-filled above the modulus).
    void fromMontgomery(uint32_t* out, size_t n, const uint64_t* a) const;

    using MulFn = void (*)(uint64_t*, const uint64_t*, const uint64_t*, const uint64_t*, uint64_t);
    using SquareFn = void (*)(uint64_t*, const uint64_t*, const uint64_t*, uint64_t);

  private:
    uint64_t m_[kMontMaxWords] = {};
    uint32_t m32_[2 * kMontMaxWords] = {};
    uint64_t n0_ = 0;  // -m^-1 mod 2^64
    size_t words_ = 0;
    size_t limbs32_ = 0;  // significant 32-bit limbs of m
    MulFn mul_ = nullptr;
    SquareFn square_ = nullptr;
};

}  // namespace sarvel
