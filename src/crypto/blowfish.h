#pragma once
// Blowfish: the key schedule and the single-block routines, inline so that the chaining
// loops keep the halves in registers. Blocks are two 32-bit halves; how they are read from
// bytes is the caller's business.

#include <cstdint>

#include "crypto/table_index.h"

namespace sarvel {

struct BlowfishSchedule {
    uint32_t P[18];
    uint32_t S[4][256];
};

// Standard start-up tables (or, for the legacy variant, the congruential sequence starting
// after 0xFFFFFFFF), then the 20 key bytes mixed in as five little-endian words and the
// 521 encipherments of the schedule.
void BlowfishKeySetup(BlowfishSchedule& schedule, const uint8_t key[20], bool legacy);

// Fills P and then S0..S3 with x(1), x(2), ... of x(n+1) = x(n) * 134775813 + 1,
// x(0) = 0xFFFFFFFF: the tables the legacy variant starts from.
void BlowfishLegacyInitialTables(BlowfishSchedule& schedule);

// The S-boxes addressed from one base pointer: every look-up is a single base + index +
// displacement load, and one register serves all four boxes.
struct BlowfishSBoxes {
    const uint32_t* base;
    explicit BlowfishSBoxes(const BlowfishSchedule& k) : base(&k.S[0][0]) {}
    uint32_t s0(uint64_t i) const { return base[i]; }
    uint32_t s1(uint64_t i) const { return base[256 + i]; }
    uint32_t s2(uint64_t i) const { return base[512 + i]; }
    uint32_t s3(uint64_t i) const { return base[768 + i]; }
};

// The round function F: the four bytes of x, high to low, index S0..S3.
[[gnu::always_inline]] inline uint32_t BlowfishF(const BlowfishSBoxes& s, uint32_t x) {
    return ((s.s0(x >> 24) + s.s1((x >> 16) & 0xFF)) ^ s.s2(SecondByte(x))) + s.s3(x & 0xFF);
}

namespace blowfish_detail {

#if defined(__x86_64__) && defined(__GNUC__)
// Processors with BMI2 can shift and rotate into a fresh register, so the two bytes that
// start each round need no copy first. Only for code reached after a BMI2 check.
[[gnu::always_inline]] inline uint32_t FBmi2(const BlowfishSBoxes& s, uint32_t x) {
    uint64_t top;
    uint32_t rotated;
    asm("shrx %2, %1, %k0" : "=r"(top) : "r"(x), "r"(24u));
    asm("rorx $16, %1, %0" : "=r"(rotated) : "r"(x));
    return ((s.s0(top) + s.s1(rotated & 0xFF)) ^ s.s2(SecondByte(x))) + s.s3(x & 0xFF);
}
#endif

template <bool Bmi2>
[[gnu::always_inline]] inline uint32_t F(const BlowfishSBoxes& s, uint32_t x) {
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (Bmi2) return FBmi2(s, x);
#endif
    return BlowfishF(s, x);
}

}  // namespace blowfish_detail

// The sixteen rounds without the outer whitening: l must already carry P[0], and on return
// the outputs are left = r ^ P[17], right = l. Chaining loops keep the P[17] of one block
// and the P[0] of the next together, off the critical path.
template <bool Bmi2 = false>
[[gnu::always_inline]] inline void BlowfishRounds(const BlowfishSchedule& k, uint32_t& l,
                                                  uint32_t& r) {
    const uint32_t* p = k.P;
    const BlowfishSBoxes s(k);
#pragma GCC unroll 8
    for (int i = 1; i < 17; i += 2) {
        r = (r ^ p[i]) ^ blowfish_detail::F<Bmi2>(s, l);
        l = (l ^ p[i + 1]) ^ blowfish_detail::F<Bmi2>(s, r);
    }
}

// One block forwards: on return left/right are the output halves.
[[gnu::always_inline]] inline void BlowfishEncryptBlock(const BlowfishSchedule& k, uint32_t& left,
                                                        uint32_t& right) {
    uint32_t l = left ^ k.P[0];
    uint32_t r = right;
    BlowfishRounds(k, l, r);
    left = r ^ k.P[17];
    right = l;
}

[[gnu::always_inline]] inline void BlowfishDecryptBlock(const BlowfishSchedule& k, uint32_t& left,
                                                        uint32_t& right) {
    const uint32_t* p = k.P;
    const BlowfishSBoxes s(k);
    uint32_t l = left ^ p[17];
    uint32_t r = right;
#pragma GCC unroll 8
    for (int i = 16; i > 0; i -= 2) {
        r = (r ^ p[i]) ^ BlowfishF(s, l);
        l = (l ^ p[i - 1]) ^ BlowfishF(s, r);
    }
    left = r ^ p[0];
    right = l;
}

// Four independent blocks at once, so that their table look-ups overlap.
[[gnu::always_inline]] inline void BlowfishDecrypt4(const BlowfishSchedule& k, uint32_t left[4],
                                                    uint32_t right[4]) {
    const uint32_t* p = k.P;
    const BlowfishSBoxes s(k);
    uint32_t l0 = left[0] ^ p[17], l1 = left[1] ^ p[17], l2 = left[2] ^ p[17], l3 = left[3] ^ p[17];
    uint32_t r0 = right[0], r1 = right[1], r2 = right[2], r3 = right[3];
#pragma GCC unroll 8
    for (int i = 16; i > 0; i -= 2) {
        const uint32_t pa = p[i];
        r0 = (r0 ^ pa) ^ BlowfishF(s, l0);
        r1 = (r1 ^ pa) ^ BlowfishF(s, l1);
        r2 = (r2 ^ pa) ^ BlowfishF(s, l2);
        r3 = (r3 ^ pa) ^ BlowfishF(s, l3);
        const uint32_t pb = p[i - 1];
        l0 = (l0 ^ pb) ^ BlowfishF(s, r0);
        l1 = (l1 ^ pb) ^ BlowfishF(s, r1);
        l2 = (l2 ^ pb) ^ BlowfishF(s, r2);
        l3 = (l3 ^ pb) ^ BlowfishF(s, r3);
    }
    left[0] = r0 ^ p[0];
    left[1] = r1 ^ p[0];
    left[2] = r2 ^ p[0];
    left[3] = r3 ^ p[0];
    right[0] = l0;
    right[1] = l1;
    right[2] = l2;
    right[3] = l3;
}

}  // namespace sarvel
