#pragma once
// CAST-128 with a 128-bit key and 16 rounds: the key schedule and the single-block
// routines, inline so that the chaining loops keep the halves in registers.

#include <bit>
#include <cstdint>

#include "crypto/cast128_sboxes.h"

namespace sarvel {

struct Cast128Schedule {
    uint32_t Km[16];  // masking subkeys Km1..Km16
    uint8_t Kr[16];   // rotation subkeys Kr1..Kr16, low 5 bits
    // Kr + 16 (mod 32): rotating 16 bits further puts the two bytes that the round
    // function needs first into the low half, where they are cheapest to pick out.
    uint8_t rotation[16];
};

// key is x0..x15; x0 is the most significant byte of the first key word.
void Cast128KeySetup(Cast128Schedule& schedule, const uint8_t key[16]);

namespace cast128_detail {

// I is the round's rotated value in the rotated-by-16 form: Ia = bits 8..15, Ib = bits 0..7,
// Ic = bits 24..31, Id = bits 16..23.
[[gnu::always_inline]] inline uint32_t Ia(uint32_t t) { return kCast128SBoxes[0][(t >> 8) & 0xFF]; }
[[gnu::always_inline]] inline uint32_t Ib(uint32_t t) { return kCast128SBoxes[1][t & 0xFF]; }
[[gnu::always_inline]] inline uint32_t Ic(uint32_t t) { return kCast128SBoxes[2][t >> 24]; }
[[gnu::always_inline]] inline uint32_t Id(uint32_t t) { return kCast128SBoxes[3][(t >> 16) & 0xFF]; }

[[gnu::always_inline]] inline uint32_t F1(uint32_t d, uint32_t km, int rot) {
    const uint32_t t = std::rotl(km + d, rot);
    return ((Ia(t) ^ Ib(t)) - Ic(t)) + Id(t);
}
[[gnu::always_inline]] inline uint32_t F2(uint32_t d, uint32_t km, int rot) {
    const uint32_t t = std::rotl(km ^ d, rot);
    return ((Ia(t) - Ib(t)) + Ic(t)) ^ Id(t);
}
[[gnu::always_inline]] inline uint32_t F3(uint32_t d, uint32_t km, int rot) {
    const uint32_t t = std::rotl(km - d, rot);
    return ((Ia(t) + Ib(t)) ^ Ic(t)) - Id(t);
}

}  // namespace cast128_detail

// left/right in, (R16, L16) out.
[[gnu::always_inline]] inline void Cast128EncryptBlock(const Cast128Schedule& k, uint32_t& left,
                                                       uint32_t& right) {
    using namespace cast128_detail;
    const uint32_t* m = k.Km;
    const uint8_t* q = k.rotation;
    uint32_t l = left;
    uint32_t r = right;
    l ^= F1(r, m[0], q[0]);
    r ^= F2(l, m[1], q[1]);
    l ^= F3(r, m[2], q[2]);
    r ^= F1(l, m[3], q[3]);
    l ^= F2(r, m[4], q[4]);
    r ^= F3(l, m[5], q[5]);
    l ^= F1(r, m[6], q[6]);
    r ^= F2(l, m[7], q[7]);
    l ^= F3(r, m[8], q[8]);
    r ^= F1(l, m[9], q[9]);
    l ^= F2(r, m[10], q[10]);
    r ^= F3(l, m[11], q[11]);
    l ^= F1(r, m[12], q[12]);
    r ^= F2(l, m[13], q[13]);
    l ^= F3(r, m[14], q[14]);
    r ^= F1(l, m[15], q[15]);
    left = r;
    right = l;
}

[[gnu::always_inline]] inline void Cast128DecryptBlock(const Cast128Schedule& k, uint32_t& left,
                                                       uint32_t& right) {
    using namespace cast128_detail;
    const uint32_t* m = k.Km;
    const uint8_t* q = k.rotation;
    uint32_t l = left;
    uint32_t r = right;
    l ^= F1(r, m[15], q[15]);
    r ^= F3(l, m[14], q[14]);
    l ^= F2(r, m[13], q[13]);
    r ^= F1(l, m[12], q[12]);
    l ^= F3(r, m[11], q[11]);
    r ^= F2(l, m[10], q[10]);
    l ^= F1(r, m[9], q[9]);
    r ^= F3(l, m[8], q[8]);
    l ^= F2(r, m[7], q[7]);
    r ^= F1(l, m[6], q[6]);
    l ^= F3(r, m[5], q[5]);
    r ^= F2(l, m[4], q[4]);
    l ^= F1(r, m[3], q[3]);
    r ^= F3(l, m[2], q[2]);
    l ^= F2(r, m[1], q[1]);
    r ^= F1(l, m[0], q[0]);
    left = r;
    right = l;
}

// Four independent blocks at once, so that their table look-ups overlap.
[[gnu::always_inline]] inline void Cast128Decrypt4(const Cast128Schedule& k, uint32_t left[4],
                                                   uint32_t right[4]) {
    using namespace cast128_detail;
    const uint32_t* m = k.Km;
    const uint8_t* q = k.rotation;
    uint32_t l0 = left[0], l1 = left[1], l2 = left[2], l3 = left[3];
    uint32_t r0 = right[0], r1 = right[1], r2 = right[2], r3 = right[3];
#define SARVEL_CAST_ROUND4(dst, src, F, n) \
    dst##0 ^= F(src##0, m[n], q[n]);       \
    dst##1 ^= F(src##1, m[n], q[n]);       \
    dst##2 ^= F(src##2, m[n], q[n]);       \
    dst##3 ^= F(src##3, m[n], q[n]);
    SARVEL_CAST_ROUND4(l, r, F1, 15)
    SARVEL_CAST_ROUND4(r, l, F3, 14)
    SARVEL_CAST_ROUND4(l, r, F2, 13)
    SARVEL_CAST_ROUND4(r, l, F1, 12)
    SARVEL_CAST_ROUND4(l, r, F3, 11)
    SARVEL_CAST_ROUND4(r, l, F2, 10)
    SARVEL_CAST_ROUND4(l, r, F1, 9)
    SARVEL_CAST_ROUND4(r, l, F3, 8)
    SARVEL_CAST_ROUND4(l, r, F2, 7)
    SARVEL_CAST_ROUND4(r, l, F1, 6)
    SARVEL_CAST_ROUND4(l, r, F3, 5)
    SARVEL_CAST_ROUND4(r, l, F2, 4)
    SARVEL_CAST_ROUND4(l, r, F1, 3)
    SARVEL_CAST_ROUND4(r, l, F3, 2)
    SARVEL_CAST_ROUND4(l, r, F2, 1)
    SARVEL_CAST_ROUND4(r, l, F1, 0)
#undef SARVEL_CAST_ROUND4
    left[0] = r0;
    left[1] = r1;
    left[2] = r2;
    left[3] = r3;
    right[0] = l0;
    right[1] = l1;
    right[2] = l2;
    right[3] = l3;
}

}  // namespace sarvel
