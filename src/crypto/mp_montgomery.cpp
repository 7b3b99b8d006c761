// Montgomery multiplication and squaring on 64-bit limbs. The kernels are written once and
// instantiated for every word count up to 24, so that the compiler can unroll them.

#include "crypto/mp_montgomery.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cstring>

#include "crypto/mp_number.h"
#include "platform/secure_memory.h"

namespace sarvel {

namespace {

__extension__ typedef unsigned __int128 u128;
using u64 = uint64_t;

#define SARVEL_INLINE inline __attribute__((always_inline))

// r = t - m when t (n words plus the top word `high`) is at least m, else r = t; t < 2m.
SARVEL_INLINE void finalSubtract(u64* r, const u64* t, u64 high, const u64* m, size_t n) {
    u64 diff[kMontMaxWords];
    u64 borrow = 0;
    for (size_t i = 0; i < n; ++i) {
        u128 d = static_cast<u128>(t[i]) - m[i] - borrow;
        diff[i] = static_cast<u64>(d);
        borrow = static_cast<u64>(d >> 64) & 1;
    }
    const u64 takeDiff = 0 - static_cast<u64>(high | (borrow ^ 1));
    for (size_t i = 0; i < n; ++i) r[i] = (diff[i] & takeDiff) | (t[i] & ~takeDiff);
}

// Interleaved multiply and reduce, one word of a at a time.
template <size_t N>
void montMul(u64* r, const u64* a, const u64* b, const u64* m, u64 n0) {
    constexpr size_t n = N;
    u64 t[N + 1] = {};
    for (size_t i = 0; i < n; ++i) {
        const u64 ai = a[i];
        u128 p = static_cast<u128>(ai) * b[0] + t[0];
        u64 c1 = static_cast<u64>(p >> 64);
        const u64 low = static_cast<u64>(p);
        const u64 q = low * n0;
        u128 s = static_cast<u128>(q) * m[0] + low;
        u64 c2 = static_cast<u64>(s >> 64);
#pragma GCC unroll 24
        for (size_t j = 1; j < n; ++j) {
            p = static_cast<u128>(ai) * b[j] + t[j] + c1;
            c1 = static_cast<u64>(p >> 64);
            s = static_cast<u128>(q) * m[j] + static_cast<u64>(p) + c2;
            c2 = static_cast<u64>(s >> 64);
            t[j - 1] = static_cast<u64>(s);
        }
        u128 top = static_cast<u128>(t[n]) + c1 + c2;
        t[n - 1] = static_cast<u64>(top);
        t[n] = static_cast<u64>(top >> 64);
    }
    finalSubtract(r, t, t[n], m, n);
}

// Square (each cross product once), then reduce word by word.
template <size_t N>
void montSquare(u64* r, const u64* a, const u64* m, u64 n0) {
    constexpr size_t n = N;
    u64 t[2 * N] = {};
    for (size_t i = 0; i + 1 < n; ++i) {
        const u64 ai = a[i];
        u64 c = 0;
#pragma GCC unroll 24
        for (size_t j = i + 1; j < n; ++j) {
            u128 p = static_cast<u128>(ai) * a[j] + t[i + j] + c;
            t[i + j] = static_cast<u64>(p);
            c = static_cast<u64>(p >> 64);
        }
        t[i + n] = c;
    }
    // Double the cross products and add the diagonal squares in one pass.
    u64 shiftIn = 0;
    u64 carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const u128 sq = static_cast<u128>(a[i]) * a[i];
        const u64 w0 = (t[2 * i] << 1) | shiftIn;
        const u64 w1 = (t[2 * i + 1] << 1) | (t[2 * i] >> 63);
        shiftIn = t[2 * i + 1] >> 63;
        u128 s0 = static_cast<u128>(w0) + static_cast<u64>(sq) + carry;
        u128 s1 = static_cast<u128>(w1) + static_cast<u64>(sq >> 64) + static_cast<u64>(s0 >> 64);
        t[2 * i] = static_cast<u64>(s0);
        t[2 * i + 1] = static_cast<u64>(s1);
        carry = static_cast<u64>(s1 >> 64);
    }
    // Montgomery reduction of the 2n-word square.
    u64 high = 0;
    for (size_t i = 0; i < n; ++i) {
        const u64 q = t[i] * n0;
        u64 c = 0;
#pragma GCC unroll 24
        for (size_t j = 0; j < n; ++j) {
            u128 p = static_cast<u128>(q) * m[j] + t[i + j] + c;
            t[i + j] = static_cast<u64>(p);
            c = static_cast<u64>(p >> 64);
        }
        u128 s = static_cast<u128>(t[i + n]) + c + high;
        t[i + n] = static_cast<u64>(s);
        high = static_cast<u64>(s >> 64);
    }
    finalSubtract(r, t + n, high, m, n);
}

struct Kernels {
    MontgomeryModulus::MulFn mul;
    MontgomeryModulus::SquareFn square;
};

// One fixed-size instantiation per word count 1..24.
template <size_t... I>
constexpr auto makeKernelTable(std::index_sequence<I...>) {
    return std::array<Kernels, sizeof...(I)>{Kernels{&montMul<I + 1>, &montSquare<I + 1>}...};
}

constexpr auto kKernels = makeKernelTable(std::make_index_sequence<kMontMaxWords>{});

// -m0^-1 mod 2^64 by Newton's iteration (each step doubles the correct low bits).
u64 negInverse(u64 m0) {
    u64 inv = m0;  // right to 3 bits for odd m0
    for (int i = 0; i < 5; ++i) inv *= 2 - m0 * inv;
    return 0 - inv;
}

}  // namespace

bool MontgomeryModulus::init(const uint32_t* modulus, size_t n) {
    n = std::min(n, 2 * kMontMaxWords);
    limbs32_ = MpSignificantLimbs(modulus, n);
    if (limbs32_ == 0 || (modulus[0] & 1) == 0) return false;
    words_ = (limbs32_ + 1) / 2;
    std::fill(std::begin(m32_), std::end(m32_), 0u);
    std::copy(modulus, modulus + limbs32_, m32_);
    for (size_t i = 0; i < words_; ++i) m_[i] = u64{m32_[2 * i]} | (u64{m32_[2 * i + 1]} << 32);
    n0_ = negInverse(m_[0]);
    mul_ = kKernels[words_ - 1].mul;
    square_ = kKernels[words_ - 1].square;
    return true;
}

void MontgomeryModulus::twice(uint64_t* r, const uint64_t* a) const {
    u64 shifted[kMontMaxWords];
    u64 out = 0;
    for (size_t i = 0; i < words_; ++i) {
        shifted[i] = (a[i] << 1) | out;
        out = a[i] >> 63;
    }
    finalSubtract(r, shifted, out, m_, words_);
}

void MontgomeryModulus::toMontgomery(uint64_t* r, const uint32_t* x, size_t n) const {
    // x·R has x in the 32-bit limbs from 2·words up; one long division leaves x·R mod m.
    uint32_t buffer[kMpWideLimbs] = {};
    const size_t low = 2 * words_;
    n = std::min(n, kMpWideLimbs - low);
    std::copy(x, x + n, buffer + low);
    MpMod(buffer, m32_, low + n, limbs32_);
    for (size_t i = 0; i < words_; ++i) r[i] = u64{buffer[2 * i]} | (u64{buffer[2 * i + 1]} << 32);
    secureZero(buffer, sizeof buffer);
}

void MontgomeryModulus::one(uint64_t* r) const {
    const uint32_t unit = 1;
    toMontgomery(r, &unit, 1);
}

void MontgomeryModulus::fromMontgomery(uint32_t* out, size_t n, const uint64_t* a) const {
    u64 unit[kMontMaxWords] = {1};
    u64 plain[kMontMaxWords];
    mul(plain, a, unit);
    std::fill(out, out + n, 0u);
    for (size_t i = 0; i < 2 * words_ && i < n; ++i) {
        out[i] = static_cast<uint32_t>(plain[i / 2] >> (32 * (i % 2)));
    }
    secureZero(plain, sizeof plain);
}

}  // namespace sarvel
