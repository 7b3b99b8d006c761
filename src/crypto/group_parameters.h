#pragma once
// The group of a public key: a 160-bit prime q, a prime p = k·q + 1 of 512, 1024 or 1536
// bits and the generator g = 2^k mod p. p follows from q, a 16-bit counter and the size, so
// that a key needs to carry only q and the counter.

#include <cstddef>
#include <cstdint>

#include "crypto/mp_number.h"
#include "crypto/mp_progress.h"

namespace sarvel {

struct GroupParameters {
    int bits = 0;          // size of p: 512, 1024 or 1536
    MpNumber q{};          // 5 limbs
    uint16_t counter = 0;  // even; added to the derived multiplier
    MpNumber k{};          // bits / 32 - 5 limbs, counter included
    MpNumber p{};          // bits / 32 limbs
};

// True for the key sizes in use: 512, 1024 and 1536 bits.
bool IsGroupSize(int bits);

// Fills k (c = bits / 32 - 5 limbs, at most 43) from q by a SHA-1 hash chain: limbs 0..4 are
// the digest area of q's 20 stored bytes, and each further block of five limbs, for j = 5,
// 10, 15, ... below c (j = 5 always), the digest area of the five limbs before it. Limbs from
// c up are then zeroed, bit 0 cleared and the top two bits of limb c - 1 set: k is even and
// has exactly 32·c bits.
void DeriveMultiplier(const MpNumber& q, size_t c, MpNumber& k);

// k = k + counter.
void AddCounter(MpNumber& k, uint16_t counter);

// p = k × q + 1 over n limbs (k of n - 5 limbs, q of 5).
void FormModulus(const MpNumber& k, const MpNumber& q, size_t n, MpNumber& p);

// k and p from q, the counter and the size in 32-bit words (16, 32 or 48).
void RebuildModulus(const MpNumber& q, uint16_t counter, size_t words, MpNumber& k, MpNumber& p);

enum class GeneratorResult { Ok, Cancelled, One };

// g = 2^k mod p for a group of the given size; the observer's meter runs 0..100 across it.
// GeneratorResult::One means g = 1, which no key may use.
GeneratorResult MakeGenerator(const MpNumber& p, const MpNumber& k, int bits, MpNumber& g,
                              ExponentiationObserver* observer = nullptr);

// Checks a row of the built-in prime table for one size: q is a 160-bit prime, and the
// rebuilt p is a prime of exactly that size with 2^k mod p != 1.
bool CheckPrimeTableRow(const MpNumber& q, uint16_t counter, int bits);

}  // namespace sarvel
