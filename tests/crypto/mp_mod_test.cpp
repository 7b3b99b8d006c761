// Remainder and the small inverse.

#include <gtest/gtest.h>

#include "crypto/mp_number.h"
#include "mp_gmp_oracle.h"

namespace sarvel {
namespace {

using testing::Mpz;
using testing::randomLimbs;
using testing::randomNumber;

TEST(MpMod, EqualValueBecomesZeroAndSmallerValueStays) {
    std::mt19937_64 rng(3);
    const MpNumber m = randomNumber(rng, 16, true, true);

    MpWide x{};
    x.fill(0);
    std::copy(m.begin(), m.end(), x.begin());
    MpMod(x.data(), m.data(), 32, 16);
    EXPECT_EQ(x, MpWide{});

    // Fewer significant limbs than m: untouched, even with a large xLen.
    MpWide small{};
    small[0] = 0xDEADBEEFu;
    small[14] = 0x12345678u;
    const MpWide before = small;
    MpMod(small.data(), m.data(), 32, 16);
    EXPECT_EQ(small, before);

    // As many limbs but smaller: untouched.
    MpWide below{};
    std::copy(m.begin(), m.end(), below.begin());
    below[15] -= 1;
    const MpWide belowBefore = below;
    MpMod(below.data(), m.data(), 32, 16);
    EXPECT_EQ(below, belowBefore);
}

TEST(MpMod, AgreesWithGmp) {
    // Moduli with the top bit set (every modulus in use) and without (where a quotient
    // estimate without normalisation would be far off); dividends of up to 2n limbs.
    std::mt19937_64 rng(4);
    for (size_t mLen : {1, 2, 5, 6, 16, 32, 48}) {
        for (int round = 0; round < 150; ++round) {
            const bool topBit = round % 2 == 0;
            MpNumber m = randomNumber(rng, mLen, topBit);
            if (!topBit) m[mLen - 1] >>= rng() % 32;
            if (m[mLen - 1] == 0) m[mLen - 1] = 1;
            const size_t xLen = 2 * mLen - static_cast<size_t>(rng() % mLen);
            MpWide x{};
            randomLimbs(rng, x.data(), xLen);
            Mpz gx(x.data(), xLen), gm(m.data(), mLen), want;
            mpz_mod(want, gx, gm);
            MpMod(x.data(), m.data(), xLen, mLen);
            MpWide expected{};
            ASSERT_TRUE(want.toLimbs(expected.data(), expected.size()));
            ASSERT_EQ(x, expected) << "mLen=" << mLen << " round=" << round;
        }
    }
}

TEST(MpMod, LeadingZeroLimbsOfModulusAndZeroModulus) {
    MpNumber m{};
    m[0] = 1000;  // passed as 16 limbs: the zero limbs above are ignored
    MpWide x{};
    x[0] = 123456789;
    x[1] = 7;
    MpMod(x.data(), m.data(), 32, 16);
    EXPECT_EQ(x[0], (7ull * 4294967296ull + 123456789ull) % 1000);
    EXPECT_EQ(x[1], 0u);

    MpNumber zero{};
    const MpWide before = x;
    MpMod(x.data(), zero.data(), 32, 16);
    EXPECT_EQ(x, before);
}

TEST(SmallModInverse, InvertsAndReportsNoInverse) {
    struct Case {
        uint16_t a, m, want;
    };
    const Case cases[] = {
        {2, 65521, 32761},  // (p + 1) / 2
        {2, 3, 2},         {3, 7, 5}, {10, 17, 12}, {65520, 65521, 65520},
        {6, 9, 0},    // not coprime
        {5, 1, 0},    // no ring to invert in
        {17, 10, 3},  // a above m
    };
    for (const Case& c : cases) EXPECT_EQ(SmallModInverse(c.a, c.m), c.want) << c.a << " " << c.m;

    for (uint16_t m : {3, 101, 32749, 65521}) {
        EXPECT_EQ(SmallModInverse(2, m), (m + 1) / 2);
        for (uint32_t a = 1; a < m; a += 1 + a / 3) {
            const uint32_t inverse = SmallModInverse(static_cast<uint16_t>(a), m);
            ASSERT_EQ(a * inverse % m, 1u) << a << " mod " << m;
        }
    }
}

}  // namespace
}  // namespace sarvel
