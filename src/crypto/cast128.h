#pragma once
// CAST-128 with a 128-bit key and 16 rounds: the key schedule and the single-block
// routines, inline so that the chaining loops keep the halves in registers.

#include <bit>
#include <cstdint>

#include "crypto/cast128_sboxes.h"
#include "crypto/table_index.h"

namespace sarvel {

struct Cast128Schedule {
    uint32_t Km[16];  // masking subkeys Km1..Km16
    uint8_t Kr[16];   // rotation subkeys Kr1..Kr16, low 5 bits
    // The rounds rotate a little further than Kr so that the two bytes the round function
    // needs first land where they are cheapest to pick out (see the layouts below).
    uint8_t rotation16[16];  // Kr + 16 (mod 32)
    uint8_t rotation8[16];   // Kr + 8 (mod 32)
};

// key is x0..x15; x0 is the most significant byte of the first key word.
void Cast128KeySetup(Cast128Schedule& schedule, const uint8_t key[16]);

namespace cast128_detail {

// With I the round's rotated value: Ia = bits 24..31 of I, ..., Id = bits 0..7.

// t = I <<< 16: Ia = bits 8..15, Ib = bits 0..7, Ic = bits 24..31, Id = bits 16..23.
struct Rotated16 {
    static const uint8_t* rotations(const Cast128Schedule& k) { return k.rotation16; }
    [[gnu::always_inline]] static uint32_t a(uint32_t t) {
        return kCast128SBoxes[0][SecondByte(t)];
    }
    [[gnu::always_inline]] static uint32_t b(uint32_t t) { return kCast128SBoxes[1][t & 0xFF]; }
    [[gnu::always_inline]] static uint32_t c(uint32_t t) { return kCast128SBoxes[2][t >> 24]; }
    [[gnu::always_inline]] static uint32_t d(uint32_t t) {
        return kCast128SBoxes[3][(t >> 16) & 0xFF];
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
// t = I <<< 8: Ia = bits 0..7, Ib = bits 24..31, Ic = bits 16..23, Id = bits 8..15. Both
// leading bytes come out of any register in one step, Ib by a BMI2 shift into a fresh
// register. Only for code reached after a BMI2 check.
struct Rotated8Bmi2 {
    static const uint8_t* rotations(const Cast128Schedule& k) { return k.rotation8; }
    [[gnu::always_inline]] static uint32_t a(uint32_t t) { return kCast128SBoxes[0][t & 0xFF]; }
    [[gnu::always_inline]] static uint32_t b(uint32_t t) {
        uint64_t top;
        asm("shrx %2, %1, %k0" : "=r"(top) : "r"(t), "r"(24u));
        return kCast128SBoxes[1][top];
    }
    [[gnu::always_inline]] static uint32_t c(uint32_t t) {
        return kCast128SBoxes[2][(t >> 16) & 0xFF];
    }
    [[gnu::always_inline]] static uint32_t d(uint32_t t) {
        return kCast128SBoxes[3][SecondByte(t)];
    }
};
#endif

template <typename L>
[[gnu::always_inline]] inline uint32_t F1(uint32_t d, uint32_t km, int rot) {
    const uint32_t t = std::rotl(km + d, rot);
    return ((L::a(t) ^ L::b(t)) - L::c(t)) + L::d(t);
}
template <typename L>
[[gnu::always_inline]] inline uint32_t F2(uint32_t d, uint32_t km, int rot) {
    const uint32_t t = std::rotl(km ^ d, rot);
    return ((L::a(t) - L::b(t)) + L::c(t)) ^ L::d(t);
}
// Type 2 with Km already xored into the input.
template <typename L>
[[gnu::always_inline]] inline uint32_t F2Keyed(uint32_t keyed, int rot) {
    const uint32_t t = std::rotl(keyed, rot);
    return ((L::a(t) - L::b(t)) + L::c(t)) ^ L::d(t);
}
template <typename L>
[[gnu::always_inline]] inline uint32_t F3(uint32_t d, uint32_t km, int rot) {
    const uint32_t t = std::rotl(km - d, rot);
    return ((L::a(t) + L::b(t)) ^ L::c(t)) - L::d(t);
}

}  // namespace cast128_detail

// left/right in, (R16, L16) out. Rounds run in the order of types 1, 2, 3, 1, 2, 3, ...
// A type-2 round starts with Km xor its input, and its input is the other half xor the
// previous round's f: xoring Km into the other half first takes one step off the chain.
template <typename Layout = cast128_detail::Rotated16>
[[gnu::always_inline]] inline void Cast128EncryptBlock(const Cast128Schedule& k, uint32_t& left,
                                                       uint32_t& right) {
    using namespace cast128_detail;
    const uint32_t* m = k.Km;
    const uint8_t* q = Layout::rotations(k);
    uint32_t l = left;
    uint32_t r = right;
    uint32_t f;
#define SARVEL_CAST_THREE(a, b, n)                \
    f = F1<Layout>(b, m[n], q[n]);                \
    {                                             \
        const uint32_t keyed = m[n + 1] ^ a;      \
        a ^= f;                                   \
        f = F2Keyed<Layout>(keyed ^ f, q[n + 1]); \
    }                                             \
    b ^= f;                                       \
    a ^= F3<Layout>(b, m[n + 2], q[n + 2]);
    SARVEL_CAST_THREE(l, r, 0)   // rounds 1..3
    SARVEL_CAST_THREE(r, l, 3)   // rounds 4..6
    SARVEL_CAST_THREE(l, r, 6)   // rounds 7..9
    SARVEL_CAST_THREE(r, l, 9)   // rounds 10..12
    SARVEL_CAST_THREE(l, r, 12)  // rounds 13..15
#undef SARVEL_CAST_THREE
    r ^= F1<Layout>(l, m[15], q[15]);
    left = r;
    right = l;
}

// Rounds 16 down to 1, types 1, 3, 2, 1, 3, 2, ...; the type-2 rounds take the same
// shortcut as in encryption.
[[gnu::always_inline]] inline void Cast128DecryptBlock(const Cast128Schedule& k, uint32_t& left,
                                                       uint32_t& right) {
    using namespace cast128_detail;
    const uint32_t* m = k.Km;
    const uint8_t* q = k.rotation16;
    uint32_t l = left;
    uint32_t r = right;
    uint32_t f;
    l ^= F1<Rotated16>(r, m[15], q[15]);
#define SARVEL_CAST_THREE_BACK(a, b, n)              \
    f = F3<Rotated16>(b, m[n], q[n]);                \
    {                                                \
        const uint32_t keyed = m[n - 1] ^ a;         \
        a ^= f;                                      \
        f = F2Keyed<Rotated16>(keyed ^ f, q[n - 1]); \
    }                                                \
    b ^= f;                                          \
    a ^= F1<Rotated16>(b, m[n - 2], q[n - 2]);
    SARVEL_CAST_THREE_BACK(r, l, 14)  // rounds 15..13
    SARVEL_CAST_THREE_BACK(l, r, 11)  // rounds 12..10
    SARVEL_CAST_THREE_BACK(r, l, 8)   // rounds 9..7
    SARVEL_CAST_THREE_BACK(l, r, 5)   // rounds 6..4
    SARVEL_CAST_THREE_BACK(r, l, 2)   // rounds 3..1
#undef SARVEL_CAST_THREE_BACK
    left = r;
    right = l;
}

// Four independent blocks at once, so that their table look-ups overlap.
[[gnu::always_inline]] inline void Cast128Decrypt4(const Cast128Schedule& k, uint32_t left[4],
                                                   uint32_t right[4]) {
    using namespace cast128_detail;
    const uint32_t* m = k.Km;
    const uint8_t* q = k.rotation16;
    uint32_t l0 = left[0], l1 = left[1], l2 = left[2], l3 = left[3];
    uint32_t r0 = right[0], r1 = right[1], r2 = right[2], r3 = right[3];
#define SARVEL_CAST_ROUND4(dst, src, F, n)      \
    dst##0 ^= F<Rotated16>(src##0, m[n], q[n]); \
    dst##1 ^= F<Rotated16>(src##1, m[n], q[n]); \
    dst##2 ^= F<Rotated16>(src##2, m[n], q[n]); \
    dst##3 ^= F<Rotated16>(src##3, m[n], q[n]);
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
