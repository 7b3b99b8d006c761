#pragma once
// Modular exponentiation with progress reporting and cancellation.
//
// Both functions take numbers of n limbs (n = bits / 32 of the modulus; exponent limbs from n
// up are ignored), step the context's observer once per exponent bit below the highest, and
// stop after the current bit when the observer cancels: they then return false with a
// partial result and context->cancelled set. The context's cancel flag is cleared when they
// start. An exponent of 0 gives 1.

#include <cstddef>

#include "crypto/mp_number.h"
#include "crypto/mp_progress.h"

namespace sarvel {

// result = base^exponent mod modulus. result may be the same object as base or exponent.
bool MpPowMod(MpNumber& result, const MpNumber& base, const MpNumber& exponent, size_t n,
              const MpNumber& modulus, ExponentiationContext* context = nullptr);

// result = 2^exponent mod modulus.
bool MpPow2Mod(MpNumber& result, const MpNumber& exponent, const MpNumber& modulus, size_t n,
               ExponentiationContext* context = nullptr);

}  // namespace sarvel
