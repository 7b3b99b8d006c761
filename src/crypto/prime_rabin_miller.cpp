/*
 * Decides whether an odd multi-limb number is a strong probable prime to one base, or to each base
 * of a list. RabinMillerRound splits x - 1 into d·2^s with the two file-local helpers, raises the
 * base to d modulo x through the powmod routines under an optional progress context, then squares
 * repeatedly looking for x - 1.
 */
#include "crypto/prime_rabin_miller.h"

#include <algorithm>

#include "crypto/mp_powmod.h"

namespace sarvel {

namespace {

// x = x >> shift (shift < 32 · n).
void shiftRight(MpNumber& x, size_t shift) {
    const size_t limbs = shift / 32;
    const unsigned bits = shift % 32;
    for (size_t i = 0; i < kMpLimbs; ++i) {
        uint32_t low = i + limbs < kMpLimbs ? x[i + limbs] : 0;
        uint32_t high = i + limbs + 1 < kMpLimbs ? x[i + limbs + 1] : 0;
        x[i] = bits == 0 ? low : (low >> bits) | (high << (32 - bits));
    }
}

size_t trailingZeros(const MpNumber& x) {
    for (size_t i = 0; i < kMpLimbs; ++i) {
        if (x[i] != 0) return 32 * i + static_cast<size_t>(__builtin_ctz(x[i]));
    }
    return 0;
}

}  // namespace

bool RabinMillerRound(const MpNumber& x, size_t n, uint32_t base, ExponentiationContext* context) {
    n = std::min(n, kMpLimbs);
    // The test needs an odd candidate of at least 3.
    if ((x[0] & 1) == 0 || MpBitLength(x.data(), n) < 2) return false;
    const MpNumber one = MpFromWord(1);
    MpNumber minusOne{};
    MpSub(minusOne.data(), x.data(), one.data(), n);
    // Example: x = 13 gives x - 1 = 12 = 1100b, so s = 2 and d = 3; 2^3 mod 13 = 8, and one
    // squaring gives 64 mod 13 = 12 = x - 1, a pass. For x = 15, s = 1 and 2^7 mod 15 = 8, so the
    // loop stops at j = s.
    const size_t s = trailingZeros(minusOne);
    MpNumber d = minusOne;
    shiftRight(d, s);

    MpNumber b{};
    bool finished = base == 2 ? MpPow2Mod(b, d, x, n, context)
                              : MpPowMod(b, MpFromWord(base), d, n, x, context);
    if (!finished) return false;
    if (b == one || b == minusOne) return true;
    MpWide wide{};
    for (size_t j = 1;; ++j) {
        if (b == minusOne) return true;
        if (j == s) return false;
        MpSquare(wide.data(), b.data(), 2 * n, n);
        MpMod(wide.data(), x.data(), 2 * n, n);
        std::copy(wide.begin(), wide.begin() + kMpLimbs, b.begin());
        // Reaching 1 from a value other than x - 1 means a nontrivial square root of 1, so x is
        // composite.
        if (b == one) return false;
    }
}

// An empty base list returns true, as std::all_of does.
bool PassesRabinMiller(const MpNumber& x, size_t n, std::initializer_list<uint32_t> bases) {
    return std::all_of(bases.begin(), bases.end(),
                       [&](uint32_t base) { return RabinMillerRound(x, n, base); });
}

}  // namespace sarvel
