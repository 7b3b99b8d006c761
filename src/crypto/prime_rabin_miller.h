#pragma once
// The strong-pseudoprime (Rabin-Miller) test.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "crypto/mp_number.h"
#include "crypto/mp_progress.h"

namespace sarvel {

// True if the odd candidate x (n limbs) passes the strong-pseudoprime test to the given base.
// Writes x - 1 = d·2^s with d odd, forms b = base^d mod x (doubling exponentiation for base
// 2) and passes when b = 1 or b^(2^j) = x - 1 for some j < s. The exponentiation runs under
// context; a cancelled round returns false with context->cancelled set.
bool RabinMillerRound(const MpNumber& x, size_t n, uint32_t base,
                      ExponentiationContext* context = nullptr);

// x passes RabinMillerRound for every base, in order.
bool PassesRabinMiller(const MpNumber& x, size_t n, std::initializer_list<uint32_t> bases);

}  // namespace sarvel
