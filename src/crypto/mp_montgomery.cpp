// Montgomery multiplication and squaring on 64-bit limbs. The kernels are written once and
// instantiated for every word count up to 24, so that the compiler can unroll them.

#include "crypto/mp_montgomery.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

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

// Three-word column accumulator (c0, c1, c2) += a·b, the step of product scanning.
SARVEL_INLINE void mulAdd(u64& c0, u64& c1, u64& c2, u64 a, u64 b) {
    const u128 p = static_cast<u128>(a) * b;
    const u64 lo = static_cast<u64>(p);
    const u64 hi = static_cast<u64>(p >> 64);
#if defined(__x86_64__) && defined(__GNUC__)
    // One add and two add-with-carry; the compiler cannot be relied on to find this.
    __asm__("addq %3, %0\n\tadcq %4, %1\n\tadcq $0, %2"
            : "+&r"(c0), "+&r"(c1), "+&r"(c2)
            : "rm"(lo), "rm"(hi)
            : "cc");
#else
    const u128 s0 = static_cast<u128>(c0) + lo;
    const u128 s1 = static_cast<u128>(c1) + hi + static_cast<u64>(s0 >> 64);
    c0 = static_cast<u64>(s0);
    c1 = static_cast<u64>(s1);
    c2 += static_cast<u64>(s1 >> 64);
#endif
}

// (c0, c1, c2) += (d0, d1, d2).
SARVEL_INLINE void addColumn(u64& c0, u64& c1, u64& c2, u64 d0, u64 d1, u64 d2) {
#if defined(__x86_64__) && defined(__GNUC__)
    __asm__("addq %3, %0\n\tadcq %4, %1\n\tadcq %5, %2"
            : "+&r"(c0), "+&r"(c1), "+&r"(c2)
            : "rm"(d0), "rm"(d1), "rm"(d2)
            : "cc");
#else
    const u128 s0 = static_cast<u128>(c0) + d0;
    const u128 s1 = static_cast<u128>(c1) + d1 + static_cast<u64>(s0 >> 64);
    c0 = static_cast<u64>(s0);
    c1 = static_cast<u64>(s1);
    c2 += d2 + static_cast<u64>(s1 >> 64);
#endif
}

// Column k of the reduction: adds q[j]·m[k-j] for the j already known, then, while k < n,
// picks q[k] so that the column's low word becomes zero. Returns the word the column leaves
// (zero for k < n) and moves the accumulator on by one word.
template <size_t N>
SARVEL_INLINE u64 reduceColumn(size_t k, u64* q, const u64* m, u64 n0, u64& c0, u64& c1, u64& c2) {
    const size_t first = k < N ? 0 : k - N + 1;
    const size_t last = k < N ? k : N;  // j < last
#pragma GCC unroll 24
    for (size_t j = first; j < last; ++j) mulAdd(c0, c1, c2, q[j], m[k - j]);
    if (k < N) {
        q[k] = c0 * n0;
        mulAdd(c0, c1, c2, q[k], m[0]);
    }
    const u64 out = c0;
    c0 = c1;
    c1 = c2;
    c2 = 0;
    return out;
}

// r = a·b/R mod m by product scanning: each column of a·b and of q·m is summed in three
// registers, and the reduction digits q are chosen as the low columns complete.
template <size_t N>
void montMul(u64* r, const u64* a, const u64* b, const u64* m, u64 n0) {
    u64 q[N];
    u64 out[N];
    u64 c0 = 0, c1 = 0, c2 = 0;
    for (size_t k = 0; k < 2 * N - 1; ++k) {
        const size_t first = k < N ? 0 : k - N + 1;
        const size_t last = k < N ? k : N - 1;  // i <= last
#pragma GCC unroll 24
        for (size_t i = first; i <= last; ++i) mulAdd(c0, c1, c2, a[i], b[k - i]);
        const u64 word = reduceColumn<N>(k, q, m, n0, c0, c1, c2);
        if (k >= N) out[k - N] = word;
    }
    out[N - 1] = c0;  // column 2N - 1 has no products left
    finalSubtract(r, out, c1, m, N);
}

// r = a²/R mod m: the same, with each cross product formed once and doubled per column.
template <size_t N>
void montSquare(u64* r, const u64* a, const u64* m, u64 n0) {
    u64 q[N];
    u64 out[N];
    u64 c0 = 0, c1 = 0, c2 = 0;
    for (size_t k = 0; k < 2 * N - 1; ++k) {
        const size_t first = k < N ? 0 : k - N + 1;
        u64 d0 = 0, d1 = 0, d2 = 0;
#pragma GCC unroll 12
        for (size_t i = first; i < k - i; ++i) mulAdd(d0, d1, d2, a[i], a[k - i]);
        addColumn(c0, c1, c2, d0, d1, d2);
        addColumn(c0, c1, c2, d0, d1, d2);
        if (k % 2 == 0) mulAdd(c0, c1, c2, a[k / 2], a[k / 2]);
        const u64 word = reduceColumn<N>(k, q, m, n0, c0, c1, c2);
        if (k >= N) out[k - N] = word;
    }
    out[N - 1] = c0;
    finalSubtract(r, out, c1, m, N);
}

// The same two kernels with every column spelled out at compile time, for the sizes the
// program uses: straight-line code without loop bookkeeping between the multiplications.
template <size_t N, size_t K, bool Square>
SARVEL_INLINE void unrolledColumn(const u64* a, const u64* b, u64* q, u64* out, const u64* m,
                                  u64 n0, u64& c0, u64& c1, u64& c2) {
    constexpr size_t first = K < N ? 0 : K - N + 1;
    // The products of the operands and those of q·m go to two accumulators, so that the two
    // carry chains run side by side; they are merged at the end of the column.
    u64 d0 = 0, d1 = 0, d2 = 0;
    u64 e0 = 0, e1 = 0, e2 = 0;
    constexpr size_t qLast = K < N ? K : N;  // q[j] for first <= j < qLast
    if constexpr (Square) {
        constexpr size_t cross = (K + 1) / 2 - first;  // first <= i < K - i
        [&]<size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
            (mulAdd(d0, d1, d2, a[first + I], a[K - first - I]), ...);
        }
        (std::make_index_sequence<cross>{});
    } else {
        constexpr size_t last = K < N ? K : N - 1;
        [&]<size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
            (mulAdd(d0, d1, d2, a[first + I], b[K - first - I]), ...);
        }
        (std::make_index_sequence<last - first + 1>{});
    }
    [&]<size_t... J>(std::index_sequence<J...>) __attribute__((always_inline)) {
        (mulAdd(e0, e1, e2, q[first + J], m[K - first - J]), ...);
    }
    (std::make_index_sequence<qLast - first>{});
    addColumn(c0, c1, c2, d0, d1, d2);
    if constexpr (Square) {
        addColumn(c0, c1, c2, d0, d1, d2);  // cross products count twice
        if constexpr (K % 2 == 0) mulAdd(c0, c1, c2, a[K / 2], a[K / 2]);
    }
    addColumn(c0, c1, c2, e0, e1, e2);
    if constexpr (K < N) {
        q[K] = c0 * n0;
        mulAdd(c0, c1, c2, q[K], m[0]);
    } else {
        out[K - N] = c0;
    }
    c0 = c1;
    c1 = c2;
    c2 = 0;
}

template <size_t N, bool Square>
SARVEL_INLINE void montUnrolled(u64* r, const u64* a, const u64* b, const u64* m, u64 n0) {
    u64 q[N];
    u64 out[N];
    u64 c0 = 0, c1 = 0, c2 = 0;
    [&]<size_t... K>(std::index_sequence<K...>) __attribute__((always_inline)) {
        (unrolledColumn<N, K, Square>(a, b, q, out, m, n0, c0, c1, c2), ...);
    }
    (std::make_index_sequence<2 * N - 1>{});
    out[N - 1] = c0;
    finalSubtract(r, out, c1, m, N);
}

#if defined(__x86_64__) && defined(__GNUC__) && defined(__OPTIMIZE__) && \
    !defined(__SANITIZE_ADDRESS__)
// The spelled-out kernels built for processors with MULX, which multiplies without tying up
// fixed registers; chosen at run time. (Left out of unoptimised and sanitizer builds, where
// the straight-line code only costs compile time.)
#define SARVEL_HAVE_MULX_KERNELS 1
template <size_t N>
__attribute__((target("bmi2"))) void montMulMulx(u64* r, const u64* a, const u64* b, const u64* m,
                                                 u64 n0) {
    montUnrolled<N, false>(r, a, b, m, n0);
}
template <size_t N>
__attribute__((target("bmi2"))) void montSquareMulx(u64* r, const u64* a, const u64* m, u64 n0) {
    montUnrolled<N, true>(r, a, a, m, n0);
}
#endif

struct Kernels {
    MontgomeryModulus::MulFn mul;
    MontgomeryModulus::SquareFn square;
};

// The portable kernels, one pair per word count 1..24.
template <size_t... I>
constexpr auto makeKernelTable(std::index_sequence<I...>) {
    return std::array<Kernels, sizeof...(I)>{Kernels{&montMul<I + 1>, &montSquare<I + 1>}...};
}

constexpr auto kKernels = makeKernelTable(std::make_index_sequence<kMontMaxWords>{});

Kernels kernelsForWords(size_t words, MontgomeryKernels choice) {
#ifdef SARVEL_HAVE_MULX_KERNELS
    static const bool mulx = __builtin_cpu_supports("bmi2");
    if (mulx && choice == MontgomeryKernels::Fastest) {
        switch (words) {
            case 8:
                return {&montMulMulx<8>, &montSquareMulx<8>};
            case 16:
                return {&montMulMulx<16>, &montSquareMulx<16>};
            case 24:
                return {&montMulMulx<24>, &montSquareMulx<24>};
            default:
                break;
        }
    }
#else
    (void)choice;
#endif
    return kKernels[words - 1];
}

// -m0^-1 mod 2^64 by Newton's iteration (each step doubles the correct low bits).
u64 negInverse(u64 m0) {
    u64 inv = m0;  // right to 3 bits for odd m0
    for (int i = 0; i < 5; ++i) inv *= 2 - m0 * inv;
    return 0 - inv;
}

}  // namespace

bool MontgomeryModulus::init(std::span<const uint32_t> modulus, MontgomeryKernels kernels) {
    const size_t n = std::min(modulus.size(), 2 * kMontMaxWords);
    limbs32_ = MpSignificantLimbs(modulus.data(), n);
    if (limbs32_ == 0 || (modulus[0] & 1) == 0) return false;
    words_ = (limbs32_ + 1) / 2;
    std::fill(std::begin(m32_), std::end(m32_), 0u);
    std::copy(modulus.begin(), modulus.begin() + static_cast<std::ptrdiff_t>(limbs32_), m32_);
    for (size_t i = 0; i < words_; ++i) m_[i] = u64{m32_[2 * i]} | (u64{m32_[2 * i + 1]} << 32);
    n0_ = negInverse(m_[0]);
    const Kernels chosen = kernelsForWords(words_, kernels);
    mul_ = chosen.mul;
    square_ = chosen.square;
    return true;
}

void MontgomeryModulus::twice(MontWords r, ConstMontWords a) const {
    u64 shifted[kMontMaxWords];
    u64 out = 0;
    for (size_t i = 0; i < words_; ++i) {
        shifted[i] = (a[i] << 1) | out;
        out = a[i] >> 63;
    }
    finalSubtract(r.data(), shifted, out, m_, words_);
}

void MontgomeryModulus::toMontgomery(MontWords r, std::span<const uint32_t> x) const {
    // x·R has x in the 32-bit limbs from 2·words up; one long division leaves x·R mod m.
    uint32_t buffer[kMpWideLimbs] = {};
    const size_t low = 2 * words_;
    const size_t n = std::min(x.size(), kMpWideLimbs - low);
    std::copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), buffer + low);
    MpMod(buffer, m32_, low + n, limbs32_);
    for (size_t i = 0; i < words_; ++i) r[i] = u64{buffer[2 * i]} | (u64{buffer[2 * i + 1]} << 32);
    secureZero(buffer, sizeof buffer);
}

void MontgomeryModulus::one(MontWords r) const {
    const uint32_t unit[1] = {1};
    toMontgomery(r, unit);
}

void MontgomeryModulus::fromMontgomery(std::span<uint32_t> out, ConstMontWords a) const {
    u64 unit[kMontMaxWords] = {1};
    u64 plain[kMontMaxWords];
    mul(plain, a, unit);
    std::fill(out.begin(), out.end(), 0u);
    for (size_t i = 0; i < 2 * words_ && i < out.size(); ++i) {
        out[i] = static_cast<uint32_t>(plain[i / 2] >> (32 * (i % 2)));
    }
    secureZero(plain, sizeof plain);
}

}  // namespace sarvel
