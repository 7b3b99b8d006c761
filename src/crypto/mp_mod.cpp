// Remainder of long division, and the small modular inverse of the sieve.

#include <algorithm>
#include <cstring>

#include "crypto/mp_number.h"
#include "platform/secure_memory.h"

namespace sarvel {

namespace {

// x mod d for a single-limb divisor; x becomes the remainder in limb 0.
void remainderByWord(uint32_t* x, size_t xLen, uint32_t d) {
    uint64_t r = 0;
    for (size_t i = xLen; i-- > 0;) r = ((r << 32) | x[i]) % d;
    std::fill(x, x + xLen, 0u);
    x[0] = static_cast<uint32_t>(r);
}

// Schoolbook long division keeping only the remainder. The divisor is normalised first
// (shifted so that its top limb has its top bit set), which bounds every quotient-limb
// estimate to at most two corrections whatever the modulus looks like.
void remainderLong(uint32_t* x, size_t xLen, const uint32_t* m, size_t mLen) {
    const int shift = __builtin_clz(m[mLen - 1]);
    uint32_t v[kMpLimbs];
    uint32_t u[kMpWideLimbs + 1];
    for (size_t i = mLen; i-- > 0;) {
        uint32_t lower = (i > 0 && shift != 0) ? m[i - 1] >> (32 - shift) : 0;
        v[i] = (m[i] << shift) | lower;
    }
    u[xLen] = shift != 0 ? x[xLen - 1] >> (32 - shift) : 0;
    for (size_t i = xLen; i-- > 0;) {
        uint32_t lower = (i > 0 && shift != 0) ? x[i - 1] >> (32 - shift) : 0;
        u[i] = (x[i] << shift) | lower;
    }

    const uint64_t vTop = v[mLen - 1];
    const uint64_t vNext = v[mLen - 2];
    for (size_t j = xLen - mLen + 1; j-- > 0;) {
        const uint64_t top = (uint64_t{u[j + mLen]} << 32) | u[j + mLen - 1];
        uint64_t qhat = top / vTop;
        uint64_t rhat = top % vTop;
        while (qhat > 0xFFFFFFFFu || qhat * vNext > ((rhat << 32) | u[j + mLen - 2])) {
            --qhat;
            rhat += vTop;
            if (rhat > 0xFFFFFFFFu) break;
        }
        // u[j..j+mLen] -= qhat · v
        uint64_t borrow = 0;
        uint64_t carry = 0;
        for (size_t i = 0; i < mLen; ++i) {
            uint64_t product = qhat * v[i] + carry;
            carry = product >> 32;
            uint64_t diff = uint64_t{u[i + j]} - (product & 0xFFFFFFFFu) - borrow;
            u[i + j] = static_cast<uint32_t>(diff);
            borrow = (diff >> 32) & 1;
        }
        uint64_t diff = uint64_t{u[j + mLen]} - carry - borrow;
        u[j + mLen] = static_cast<uint32_t>(diff);
        if ((diff >> 32) != 0) {
            // The estimate was one too large: add v back.
            uint64_t c = 0;
            for (size_t i = 0; i < mLen; ++i) {
                uint64_t sum = uint64_t{u[i + j]} + v[i] + c;
                u[i + j] = static_cast<uint32_t>(sum);
                c = sum >> 32;
            }
            u[j + mLen] += static_cast<uint32_t>(c);
        }
    }

    std::fill(x, x + xLen, 0u);
    for (size_t i = 0; i < mLen; ++i) {
        uint32_t upper = shift != 0 ? u[i + 1] << (32 - shift) : 0;
        x[i] = (u[i] >> shift) | upper;
    }
    secureZero(u, sizeof u);
    secureZero(v, sizeof v);
}

}  // namespace

void MpMod(uint32_t* x, const uint32_t* m, size_t xLen, size_t mLen) {
    xLen = std::min(xLen, kMpWideLimbs);
    mLen = MpSignificantLimbs(m, std::min(mLen, kMpLimbs));
    if (mLen == 0) return;
    const size_t used = MpSignificantLimbs(x, xLen);
    if (used < mLen) return;
    if (used == mLen) {
        int order = MpCompare(x, m, mLen);
        if (order < 0) return;
        if (order == 0) {
            std::fill(x, x + xLen, 0u);
            return;
        }
    }
    if (mLen == 1) {
        remainderByWord(x, used, m[0]);
        return;
    }
    remainderLong(x, used, m, mLen);
}

uint16_t SmallModInverse(uint16_t a, uint16_t m) {
    if (m < 2) return 0;
    // Extended Euclid on (m, a): keeps r = s·a (mod m) for both rows.
    int32_t r0 = m, r1 = a % m;
    int32_t s0 = 0, s1 = 1;
    while (r1 != 0) {
        int32_t q = r0 / r1;
        int32_t r2 = r0 - q * r1;
        int32_t s2 = s0 - q * s1;
        r0 = r1;
        r1 = r2;
        s0 = s1;
        s1 = s2;
    }
    if (r0 != 1) return 0;
    if (s0 < 0) s0 += m;
    return static_cast<uint16_t>(s0 % m);
}

}  // namespace sarvel
