// Both kernel builds (the processor-specific one and the portable one) against GMP, at every
// word count: the exponentiation tests only reach the build this machine picks.

#include "crypto/mp_montgomery.h"

#include <gtest/gtest.h>

#include "mp_gmp_oracle.h"

namespace sarvel {
namespace {

using testing::Mpz;
using testing::randomLimbs;
using testing::randomNumber;

// The plain value of a Montgomery-form number.
MpNumber plain(const MontgomeryModulus& mont, ConstMontWords a, size_t n) {
    // Only the first n limbs are written; the rest stay zero, so the result compares directly with
    // Mpz::number(), which zero-fills.
    MpNumber x{};
    mont.fromMontgomery(std::span(x.data(), n), a);
    return x;
}

TEST(Montgomery, MultiplyAndSquareAgreeWithGmpForBothBuilds) {
    std::mt19937_64 rng(10);
    // Each kernel choice runs the identical checks at every word count from 1 to kMpLimbs.
    for (MontgomeryKernels kernels : {MontgomeryKernels::Fastest, MontgomeryKernels::Portable}) {
        for (size_t n = 1; n <= kMpLimbs; ++n) {
            // Moduli are always odd, since init refuses even ones. The top bit is forced only when
            // n % 3 != 0, so every third size also tests moduli whose top bit may be clear.
            const MpNumber m = randomNumber(rng, n, n % 3 != 0, true);
            MontgomeryModulus mont;
            ASSERT_TRUE(mont.init(std::span(m.data(), n), kernels));
            Mpz gm(m.data(), n);
            for (int round = 0; round < 8; ++round) {
                MpNumber a{}, b{};
                // a and b are not reduced below m, so toMontgomery must map any n-limb value to
                // its residue, as GMP's mod does.
                randomLimbs(rng, a.data(), n);
                randomLimbs(rng, b.data(), n);
                uint64_t am[kMontMaxWords], bm[kMontMaxWords], r[kMontMaxWords];
                mont.toMontgomery(am, std::span(a.data(), n));
                mont.toMontgomery(bm, std::span(b.data(), n));
                Mpz ga(a.data(), n), gb(b.data(), n), want;

                mont.mul(r, am, bm);
                mpz_mul(want, ga, gb);
                mpz_mod(want, want, gm);
                ASSERT_EQ(plain(mont, r, n), want.number()) << "mul n=" << n;

                mont.square(r, am);
                mpz_mul(want, ga, ga);
                mpz_mod(want, want, gm);
                ASSERT_EQ(plain(mont, r, n), want.number()) << "square n=" << n;

                // twice is checked as 2a mod m, the doubling that mpz_mul_2exp by 1 gives.
                mont.twice(r, am);
                mpz_mul_2exp(want, ga, 1);
                mpz_mod(want, want, gm);
                ASSERT_EQ(plain(mont, r, n), want.number()) << "twice n=" << n;
            }
        }
    }
}

TEST(Montgomery, RefusesEvenAndZeroModuli) {
    MontgomeryModulus mont;
    // 1000 is even and the zero modulus has no inverse, so both fail; odd 1001 succeeds even with
    // 15 zero limbs above it.
    EXPECT_FALSE(mont.init(std::span(MpFromWord(1000).data(), 16)));
    EXPECT_FALSE(mont.init(std::span(MpNumber{}.data(), 16)));
    EXPECT_TRUE(mont.init(std::span(MpFromWord(1001).data(), 16)));
}

}  // namespace
}  // namespace sarvel
