#pragma once
// Threshold sharing of a 20-byte session key among up to 10 trustees: every byte is the
// constant term of its own random polynomial over GF(257) of degree t - 1, and trustee j
// holds the polynomial values at x = j.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "crypto/random.h"
#include "platform/secure_memory.h"

namespace sarvel {

constexpr size_t kMaxTrusteeCount = 10;

using TrusteeShare = SecureBytes<20>;

// n shares (1 <= t <= n <= 10) of the secret. Coefficients come from the pool generator, nine
// bytes per key byte; a byte whose value for some trustee would be 256 is drawn again.
std::vector<TrusteeShare> MakeShares(const uint8_t secret[20], int threshold, int count,
                                     RandomBytes& random);

struct NumberedShare {
    int trustee = 0;  // 1..10, the x-coordinate
    TrusteeShare share;
};

// Lagrange interpolation at 0 over the first t shares in ascending trustee number. The
// trustee numbers must be distinct and 1..10.
void CombineShares(int threshold, std::vector<NumberedShare> shares, uint8_t secret[20]);

}  // namespace sarvel
