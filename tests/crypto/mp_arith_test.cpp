// Limb operations: the carry and shift corner cases, then GMP on random operands of every
// size the program uses.

#include <gtest/gtest.h>

#include "crypto/mp_number.h"
#include "mp_gmp_oracle.h"

namespace sarvel {
namespace {

using testing::Mpz;
using testing::randomLimbs;

// These are the limb counts that the size-looped tests run through.
constexpr size_t kSizes[] = {5, 16, 32, 48};

TEST(MpArith, CompareWord) {
    EXPECT_EQ(MpCompareWord(2, 1), 1);
    EXPECT_EQ(MpCompareWord(7, 7), 0);
    EXPECT_EQ(MpCompareWord(0, 0xFFFFFFFFu), -1);
    EXPECT_EQ(MpCompareWord(0xFFFFFFFFu, 0x7FFFFFFFu), 1);  // unsigned, not signed
}

// For n all-ones limbs the sum is 2^(32n+1) - 2. The low limb becomes 0xFFFFFFFE, limbs 1 to n-1
// stay all ones, and the carry lands as 1 in limb n.
TEST(MpArith, AddOfAllOnesCarriesOut) {
    for (size_t n : kSizes) {
        MpWide ones{}, sum{};
        for (size_t i = 0; i < n; ++i) ones[i] = 0xFFFFFFFFu;
        MpAdd(sum.data(), ones.data(), ones.data(), n);
        EXPECT_EQ(sum[0], 0xFFFFFFFEu);
        EXPECT_EQ(sum[n - 1], 0xFFFFFFFFu);
        EXPECT_EQ(sum[n], 1u) << n;
    }
}

// MpSub borrows from a[3] through the zero limbs. MpAddInPlace then covers only three limbs, so
// its carry never reaches d[3].
TEST(MpArith, SubBorrowsAcrossLimbsAndAddInPlaceDropsTopCarry) {
    MpNumber a{}, b{}, d{};
    a[3] = 1;
    b[0] = 1;
    MpSub(d.data(), a.data(), b.data(), 4);  // 2^96 - 1
    EXPECT_EQ(d[0], 0xFFFFFFFFu);
    EXPECT_EQ(d[2], 0xFFFFFFFFu);
    EXPECT_EQ(d[3], 0u);

    MpAddInPlace(d.data(), b.data(), 3);  // 2^96 - 1 + 1 over three limbs wraps to 0
    EXPECT_EQ(d[0], 0u);
    EXPECT_EQ(d[2], 0u);
    EXPECT_EQ(d[3], 0u);
}

// Shifting left moves the top bit of src[0] into dst[1] and the top bit of src[1] into dst[2].
// Limbs 3 to 5 are zeroed, and the 0xAA fill shows that limb 6 is left alone.
TEST(MpArith, ShiftLeft1PutsBitOutAboveAndZeroesTheRest) {
    MpNumber src{}, dst{};
    dst.fill(0xAAAAAAAAu);
    src[0] = 0x80000001u;
    src[1] = 0x80000000u;
    MpShiftLeft1(dst.data(), src.data(), 6, 2);
    EXPECT_EQ(dst[0], 2u);
    EXPECT_EQ(dst[1], 1u);
    EXPECT_EQ(dst[2], 1u);  // the bit shifted out
    EXPECT_EQ(dst[3], 0u);
    EXPECT_EQ(dst[5], 0u);
    EXPECT_EQ(dst[6], 0xAAAAAAAAu);  // beyond dstLen untouched

    // In place, as the search forms 2q.
    MpShiftLeft1(src.data(), src.data(), 3, 2);
    EXPECT_EQ(src[0], 2u);
    EXPECT_EQ(src[1], 1u);
    EXPECT_EQ(src[2], 1u);
}

// Each size gets 200 random operand pairs mirrored in GMP by Mpz. ASSERT_TRUE stops the run if
// toLimbs reports failure.
TEST(MpArith, AgreesWithGmp) {
    std::mt19937_64 rng(1);
    for (size_t n : kSizes) {
        for (int round = 0; round < 200; ++round) {
            MpNumber a{}, b{};
            randomLimbs(rng, a.data(), n);
            randomLimbs(rng, b.data(), n);
            Mpz ga(a.data(), n), gb(b.data(), n), want;

            MpWide sum{}, expectedSum{};  // n + 1 limbs
            MpAdd(sum.data(), a.data(), b.data(), n);
            mpz_add(want, ga, gb);
            ASSERT_TRUE(want.toLimbs(expectedSum.data(), expectedSum.size()));
            ASSERT_EQ(sum, expectedSum) << "add n=" << n;

            MpNumber diff{};
            MpSub(diff.data(), a.data(), b.data(), n);
            mpz_sub(want, ga, gb);
            mpz_fdiv_r_2exp(want, want, 32 * n);  // the final borrow is dropped
            ASSERT_EQ(diff, want.number()) << "sub n=" << n;

            MpWide product{}, expected{};
            // MpMul takes the destination length, then both operand lengths. 2n limbs always hold
            // an n-by-n product.
            MpMul(product.data(), a.data(), b.data(), 2 * n, n, n);
            mpz_mul(want, ga, gb);
            ASSERT_TRUE(want.toLimbs(expected.data(), expected.size()));
            ASSERT_EQ(product, expected) << "mul n=" << n;

            MpSquare(product.data(), a.data(), 2 * n, n);
            mpz_mul(want, ga, ga);
            ASSERT_TRUE(want.toLimbs(expected.data(), expected.size()));
            ASSERT_EQ(product, expected) << "square n=" << n;
        }
    }
}

TEST(MpArith, MulOfUnequalLengthsAndInPlace) {
    // k (43 limbs) × q (5 limbs) into 48 limbs, as the search forms p; then dst = a.
    std::mt19937_64 rng(2);
    MpNumber k{}, q{}, p{};
    randomLimbs(rng, k.data(), 43);
    randomLimbs(rng, q.data(), 5);
    MpMul(p.data(), k.data(), q.data(), 48, 43, 5);
    Mpz gk(k.data(), 43), gq(q.data(), 5), want;
    mpz_mul(want, gk, gq);
    EXPECT_EQ(p, want.number());

    MpWide wide{};
    std::copy(k.begin(), k.end(), wide.begin());
    // The destination is also the first operand. A 43-limb by 5-limb product fills at most 48 of
    // the 96 limbs.
    MpMul(wide.data(), wide.data(), q.data(), 96, 43, 5);
    MpWide expected{};
    want.toLimbs(expected.data(), expected.size());
    EXPECT_EQ(wide, expected);
}

TEST(MpArith, BytesAndHex) {
    // The stored bytes of a key number are the little-endian form of its hex value.
    const uint8_t stored[] = {0xd3, 0x0d, 0x6f, 0x7d, 0x16, 0x1a, 0x2b, 0xc0, 0xbf, 0xb1,
                              0x83, 0x46, 0x39, 0x85, 0xe5, 0x79, 0xe4, 0x9e, 0x6b, 0xc9};
    MpNumber fromHex{};
    // Read from the end, the hex digits D3 0D 6F match the stored bytes in order.
    ASSERT_TRUE(MpFromHex("C96B9EE479E585394683B1BFC02B1A167D6F0DD3", fromHex));
    EXPECT_EQ(MpFromBytes(stored, sizeof stored), fromHex);
    uint8_t back[20];
    MpToBytes(fromHex, back, sizeof back);
    EXPECT_TRUE(std::equal(back, back + 20, stored));
    // A leading C has its top bit set, so 40 hex digits give exactly 160 bits.
    EXPECT_EQ(MpBitLength(fromHex.data(), 48), 160u);

    MpNumber bad{};
    // G is not a hex digit, so parsing fails and bad still equals a zero MpNumber.
    EXPECT_FALSE(MpFromHex("12G4", bad));
    EXPECT_EQ(bad, MpNumber{});
}

}  // namespace
}  // namespace sarvel
