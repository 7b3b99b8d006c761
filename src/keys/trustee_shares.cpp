/*
 * Splits and rejoins a 20-byte secret using arithmetic mod 257. MakeShares draws random
 * coefficients for each byte and evaluates the polynomial at x = 1..count, using a compile-time
 * table of powers. CombineShares rebuilds each byte by Lagrange interpolation at x = 0, dividing
 * through a table of inverses of the differences between trustee numbers. Share values are stored
 * as bytes, so the value 256 is never let into a share.
 */
#include "keys/trustee_shares.h"

#include <algorithm>

namespace sarvel {
namespace {

constexpr int kField = 257;

// d^-1 mod 257 for d = -9 .. 9 (0 has none and reads 0).
constexpr int kInverse[19] = {57, 32,  110, 214, 154, 64, 171, 128, 256, 0,
                              1,  129, 86,  193, 103, 43, 147, 225, 200};

int Inverse(int d) {
    // The difference must lie in -9..9, as it does for two distinct trustee numbers 1..10, so the
    // index stays within 0..18.
    return kInverse[d + 9];
}

// j^i mod 257 for j = 1..10 and i = 1..9.
struct PowerTable {
    int value[11][10] = {};
    constexpr PowerTable() {
        for (int j = 1; j <= 10; ++j) {
            int power = 1;
            // Each step multiplies the previous power by j, so value[j][1] is j. Row 0 and column
            // 0 stay 0 and are never read.
            for (int i = 1; i <= 9; ++i) value[j][i] = power = power * j % kField;
        }
    }
};
constexpr PowerTable kPowers;

// Values of one byte's polynomial for trustees 1..count; false when one of them is 256.
bool EvaluateByte(uint8_t constant, const uint8_t coefficients[9], int threshold, int count,
                  int values[kMaxTrusteeCount]) {
    for (int j = 1; j <= count; ++j) {
        int v = constant;
        // Adds coefficient i-1 times j^i for i = 1..t-1, so a threshold of 1 makes every share
        // equal the secret byte. Example: t = 2, constant 5, first coefficient 3, trustee 2 gives
        // 5 + 3·2 = 11.
        for (int i = 1; i < threshold; ++i) v += coefficients[i - 1] * kPowers.value[j][i];
        v %= kField;
        if (v == 256) return false;
        values[j - 1] = v;
    }
    return true;
}

}  // namespace

std::vector<TrusteeShare> MakeShares(const uint8_t secret[20], int threshold, int count,
                                     RandomBytes& random) {
    std::vector<TrusteeShare> shares(static_cast<size_t>(count));
    SecureBytes<9> coefficients;
    int values[kMaxTrusteeCount] = {};
    for (size_t b = 0; b < 20; ++b) {
        // All nine coefficients are drawn again whenever any trustee's value would be 256, so
        // every share byte fits.
        do {
            random.PoolRandomBytes(coefficients.size(), coefficients.data());
        } while (!EvaluateByte(secret[b], coefficients.data(), threshold, count, values));
        for (int j = 0; j < count; ++j) shares[j][b] = static_cast<uint8_t>(values[j]);
    }
    secureZero(values, sizeof values);
    return shares;
}

void CombineShares(int threshold, std::vector<NumberedShare> shares, uint8_t secret[20]) {
    std::sort(shares.begin(), shares.end(),
              [](const NumberedShare& a, const NumberedShare& b) { return a.trustee < b.trustee; });
    // Sorting works on a copy, so the caller's order is untouched; with more shares than t, only
    // the t lowest-numbered ones are used.
    const size_t used = std::min(shares.size(), static_cast<size_t>(threshold));
    for (size_t b = 0; b < 20; ++b) {
        int sum = 0;
        for (size_t i = 0; i < used; ++i) {
            int term = shares[i].share[b];
            for (size_t m = 0; m < used; ++m) {
                if (m == i) continue;
                const int xm = shares[m].trustee;
                // Multiplies by x_m/(x_m - x_i), the Lagrange basis at 0. Example with t = 2:
                // trustee 1 holds 8 and trustee 2 holds 11, giving 8·2/1 = 16 and 11·1/(-1) ≡ -11,
                // which sum to 5.
                term = term * xm % kField * Inverse(xm - shares[i].trustee) % kField;
            }
            sum = (sum + term) % kField;
        }
        secret[b] = static_cast<uint8_t>(sum);
    }
}

}  // namespace sarvel
