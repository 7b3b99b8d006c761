#pragma once
// Montgomery arithmetic on 64-bit limbs for odd moduli of up to 1536 bits: the engine behind
// the modular exponentiations. Values in Montgomery form are x·R mod m with R = 2^(64·words),
// always fully reduced (below m).

#include <cstddef>
#include <cstdint>
#include <span>

namespace sarvel {

constexpr size_t kMontMaxWords = 24;  // 1536 bits

// A number in Montgomery form: words() significant 64-bit words, room for the largest modulus.
using MontWords = std::span<uint64_t, kMontMaxWords>;
using ConstMontWords = std::span<const uint64_t, kMontMaxWords>;

// Which kernels to use: the fastest the processor runs, or the portable ones (tests check
// both on any machine).
enum class MontgomeryKernels { Fastest, Portable };

class MontgomeryModulus {
  public:
    // Sets up the modulus from its 32-bit limbs (at most the first 2 * kMontMaxWords count).
    // Returns false, and must not be used, when the modulus is even or zero.
    bool init(std::span<const uint32_t> modulus,
              MontgomeryKernels kernels = MontgomeryKernels::Fastest);

    size_t words() const { return words_; }

    // r = a·b/R mod m. r may be a or b.
    void mul(MontWords r, ConstMontWords a, ConstMontWords b) const {
        mul_(r.data(), a.data(), b.data(), m_, n0_);
    }
    // r = a²/R mod m. r may be a.
    void square(MontWords r, ConstMontWords a) const { square_(r.data(), a.data(), m_, n0_); }
    // r = 2·a mod m.
    void twice(MontWords r, ConstMontWords a) const;

    // r = x·R mod m for x given as 32-bit limbs (any count up to the modulus's limb count
    // rounded up to whole 64-bit words; x need not be below m).
    void toMontgomery(MontWords r, std::span<const uint32_t> x) const;
    // R mod m: the number 1 in Montgomery form.
    void one(MontWords r) const;
    // Leaves the plain value of a in out (zero-filled above the modulus).
    void fromMontgomery(std::span<uint32_t> out, ConstMontWords a) const;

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
