#pragma once
// GMP as the reference for the big-number tests: conversions between MpNumber and mpz_t, and
// random operands of a given size.

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <random>

#include "crypto/mp_number.h"

namespace sarvel::testing {

// An mpz_t that cleans up after itself.
class Mpz {
  public:
    Mpz() { mpz_init(value_); }
    explicit Mpz(const uint32_t* limbs, size_t n) : Mpz() { set(limbs, n); }
    ~Mpz() { mpz_clear(value_); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;

    void set(const uint32_t* limbs, size_t n) { mpz_import(value_, n, -1, 4, 0, 0, limbs); }
    mpz_t& get() { return value_; }
    operator mpz_ptr() { return value_; }

    // The value as limbs (n limbs, zero-filled); false if it does not fit.
    bool toLimbs(uint32_t* limbs, size_t n) const {
        if (mpz_sizeinbase(value_, 2) > 32 * n && mpz_sgn(value_) != 0) return false;
        for (size_t i = 0; i < n; ++i) limbs[i] = 0;
        size_t written = 0;
        mpz_export(limbs, &written, -1, 4, 0, 0, value_);
        return true;
    }
    MpNumber number() const {
        MpNumber x{};
        toLimbs(x.data(), x.size());
        return x;
    }

  private:
    mpz_t value_;
};

// Random limbs with a mix of shapes: uniform, long runs of all-ones or zeros, which is where
// carries and quotient estimates go wrong.
inline void randomLimbs(std::mt19937_64& rng, uint32_t* limbs, size_t n) {
    const int shape = static_cast<int>(rng() % 8);
    for (size_t i = 0; i < n; ++i) {
        uint32_t word = static_cast<uint32_t>(rng());
        if (shape == 0) word = (rng() % 4 == 0) ? word : 0xFFFFFFFFu;
        if (shape == 1) word = (rng() % 4 == 0) ? word : 0;
        limbs[i] = word;
    }
}

// A random number of exactly n limbs (top limb non-zero); with topBit, the top bit is set as
// for every modulus the program uses; with odd, bit 0 is set.
inline MpNumber randomNumber(std::mt19937_64& rng, size_t n, bool topBit = false,
                             bool odd = false) {
    MpNumber x{};
    randomLimbs(rng, x.data(), n);
    if (x[n - 1] == 0) x[n - 1] = 1;
    if (topBit) x[n - 1] |= 0x80000000u;
    if (odd) x[0] |= 1;
    return x;
}

inline MpNumber hexNumber(const char* hex) {
    MpNumber x{};
    MpFromHex(hex, x);
    return x;
}

}  // namespace sarvel::testing
