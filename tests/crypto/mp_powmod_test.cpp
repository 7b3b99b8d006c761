// Modular exponentiation: GMP on random operands of every size in use, the small cases by
// hand, and the per-bit progress and cancel.

#include "crypto/mp_powmod.h"

#include <gtest/gtest.h>

#include <vector>

#include "mp_gmp_oracle.h"

namespace sarvel {
namespace {

using testing::Mpz;
using testing::randomLimbs;
using testing::randomNumber;

// An exponent of exactly `bits` bits.
MpNumber randomExponent(std::mt19937_64& rng, size_t bits) {
    MpNumber e{};
    // Rounds up to whole limbs: 160 bits give 5 limbs, 201 bits give 7.
    const size_t limbs = (bits + 31) / 32;
    randomLimbs(rng, e.data(), limbs);
    // Clears the bits above the target in the top limb; for 201 bits, 201 % 32 = 9, so only bits
    // 0..8 of limb 6 survive.
    if (bits % 32 != 0) e[limbs - 1] &= (1u << (bits % 32)) - 1;
    // Setting bit bits-1 fixes the length exactly: for 201, limb (200/32) = 6, bit 200 % 32 = 8.
    e[(bits - 1) / 32] |= 1u << ((bits - 1) % 32);
    return e;
}

MpNumber gmpPowMod(const MpNumber& base, const MpNumber& e, const MpNumber& m, size_t n) {
    // All three operands are imported at n limbs, so the exponent must fit in n limbs.
    Mpz gb(base.data(), n), ge(e.data(), n), gm(m.data(), n), r;
    mpz_powm(r, gb, ge, gm);
    return r.number();
}

TEST(MpPowMod, SmallCases) {
    struct Case {
        uint32_t base, exponent, modulus, want;
    };
    // Worked values: 2^10 = 1024, giving 24 mod 1000 and 23 mod 1001. Since 561 is coprime to 2,
    // 2^560 mod 561 = 1.
    const Case cases[] = {
        {7, 0, 1000, 1},     {7, 0, 1001, 1},                 // exponent 0 gives 1
        {123, 1, 1000, 123}, {123, 1, 1001, 123},             // exponent 1 gives the base
        {2, 10, 1000, 24},   {2, 10, 1001, 23},               // even modulus and odd modulus
        {2, 560, 561, 1},    {4, 0xFFFFFFFA, 0xFFFFFFFB, 1},  // Fermat: 561 is Carmichael
    };
    for (const Case& c : cases) {
        MpNumber r{};
        MpNumber m = MpFromWord(c.modulus);
        const uint32_t expected = c.want;
        ASSERT_TRUE(MpPowMod(r, MpFromWord(c.base), MpFromWord(c.exponent), 1, m));
        EXPECT_EQ(r, MpFromWord(expected)) << c.base << "^" << c.exponent << " mod " << c.modulus;
        // Base-2 cases also go through the dedicated power-of-two routine, which must agree.
        if (c.base == 2) {
            ASSERT_TRUE(MpPow2Mod(r, MpFromWord(c.exponent), m, 1));
            EXPECT_EQ(r, MpFromWord(expected)) << "2^" << c.exponent << " mod " << c.modulus;
        }
    }
}

TEST(MpPowMod, AgreesWithGmpAtEverySize) {
    std::mt19937_64 rng(5);
    for (size_t n : {5, 16, 32, 48}) {
        const size_t fullBits = 32 * n;
        for (int round = 0; round < 24; ++round) {
            const MpNumber m = randomNumber(rng, n, true, true);
            MpNumber base{};
            randomLimbs(rng, base.data(), n);
            // The base is reduced below m before use, matching what GMP is given.
            MpMod(base.data(), m.data(), n, n);
            // Mostly 160-bit exponents (the private ones), some of full length.
            const size_t bits = round % 4 == 3 ? fullBits - rng() % 160 : 160 - rng() % 8;
            const MpNumber e = randomExponent(rng, bits);

            MpNumber r{};
            ASSERT_TRUE(MpPowMod(r, base, e, n, m));
            ASSERT_EQ(r, gmpPowMod(base, e, m, n)) << "n=" << n << " bits=" << bits;

            ASSERT_TRUE(MpPow2Mod(r, e, m, n));
            ASSERT_EQ(r, gmpPowMod(MpFromWord(2), e, m, n)) << "pow2 n=" << n << " bits=" << bits;
        }
    }
}

TEST(MpPowMod, OtherModulusShapes) {
    // Odd moduli below the limb count passed, and even moduli (long-division path).
    std::mt19937_64 rng(6);
    for (int round = 0; round < 40; ++round) {
        const size_t n = 16;
        // m uses 1 to 16 limbs while 16 are always passed, so leading zero limbs must be ignored.
        const size_t used = 1 + rng() % n;
        MpNumber m = randomNumber(rng, used, false, round % 2 == 0);
        // Odd rounds clear bit 0, so half the moduli are even.
        if (round % 2 == 1) m[0] &= ~1u;
        // A bit length below 2 means m is 0 or 1; setting bit 1 turns that into 2 or 3.
        if (MpBitLength(m.data(), n) < 2) m[0] |= 2;
        MpNumber base{};
        randomLimbs(rng, base.data(), used);
        MpMod(base.data(), m.data(), n, n);
        const MpNumber e = randomExponent(rng, 1 + rng() % 300);
        MpNumber r{};
        ASSERT_TRUE(MpPowMod(r, base, e, n, m));
        ASSERT_EQ(r, gmpPowMod(base, e, m, n)) << round;
        ASSERT_TRUE(MpPow2Mod(r, e, m, n));
        ASSERT_EQ(r, gmpPowMod(MpFromWord(2), e, m, n)) << round;
    }
}

TEST(MpPowMod, ResultMayBeTheBaseOrTheExponent) {
    std::mt19937_64 rng(7);
    const MpNumber m = randomNumber(rng, 16, true, true);
    // 15 limbs under a 16-limb modulus with its top bit set, so the base is already reduced.
    MpNumber base = randomNumber(rng, 15);
    const MpNumber e = randomExponent(rng, 160);
    const MpNumber want = gmpPowMod(base, e, m, 16);
    // The result aliases the base, then the exponent, and must still equal GMP's value for the
    // untouched inputs.
    ASSERT_TRUE(MpPowMod(base, base, e, 16, m));
    EXPECT_EQ(base, want);
    MpNumber e2 = e;
    ASSERT_TRUE(MpPow2Mod(e2, e2, m, 16));
    EXPECT_EQ(e2, gmpPowMod(MpFromWord(2), e, m, 16));
}

// Records every step and cancels at a chosen one.
class StepRecorder : public ExponentiationObserver {
  public:
    std::vector<int> percents;
    size_t cancelAt = 0;  // 0: never
    bool step(int percent) override {
        percents.push_back(percent);
        // With cancelAt 7, the seventh call returns false, since size 7 < 7 fails, so exactly
        // seven steps are recorded.
        return cancelAt == 0 || percents.size() < cancelAt;
    }
};

TEST(MpPowMod, OneStepPerExponentBitWithScaleAndOffset) {
    std::mt19937_64 rng(8);
    const MpNumber m = randomNumber(rng, 16, true, true);
    // 201 bits give 200 steps, one per bit below the top bit.
    const MpNumber e = randomExponent(rng, 201);
    for (bool two : {false, true}) {
        StepRecorder recorder;
        ExponentiationContext context;
        context.observer = &recorder;
        context.showProgress = true;
        context.scale = 50;
        context.offset = 50;
        MpNumber r{};
        ASSERT_TRUE(two ? MpPow2Mod(r, e, m, 16, &context)
                        : MpPowMod(r, MpFromWord(3), e, 16, m, &context));
        ASSERT_EQ(recorder.percents.size(), 200u);
        // Step i reports offset + i*scale/200 in integer division: step 1 gives 50 + 0.
        EXPECT_EQ(recorder.percents.front(), 50);  // 50 + 1·50/200
        EXPECT_EQ(recorder.percents[99], 75);      // 50 + 100·50/200
        EXPECT_EQ(recorder.percents.back(), 100);
        EXPECT_TRUE(std::is_sorted(recorder.percents.begin(), recorder.percents.end()));
        EXPECT_FALSE(context.cancelled);
    }

    // Without the progress flag the observer is still stepped (to keep the interface alive)
    // but moves no meter.
    StepRecorder quiet;
    ExponentiationContext context;
    context.observer = &quiet;
    MpNumber r{};
    ASSERT_TRUE(MpPow2Mod(r, e, m, 16, &context));
    ASSERT_EQ(quiet.percents.size(), 200u);
    EXPECT_EQ(quiet.percents[0], ExponentiationObserver::kNoMeter);
}

TEST(MpPowMod, CancelStopsAfterTheCurrentBitAndNextRunClearsTheFlag) {
    std::mt19937_64 rng(9);
    const MpNumber m = randomNumber(rng, 48, true, true);
    // The 1536-bit exponent is long enough that the cancel at step 7 comes well before the end.
    const MpNumber e = randomExponent(rng, 1536);
    // Clearing bit 0 gives an even modulus, the long-division path, so cancel is checked there
    // too.
    MpNumber even = m;
    even[0] &= ~1u;
    for (int variant = 0; variant < 3; ++variant) {
        StepRecorder recorder;
        recorder.cancelAt = 7;
        ExponentiationContext context;
        context.observer = &recorder;
        MpNumber r{};
        bool finished = variant == 0   ? MpPowMod(r, MpFromWord(5), e, 48, m, &context)
                        : variant == 1 ? MpPow2Mod(r, e, m, 48, &context)
                                       : MpPowMod(r, MpFromWord(5), e, 48, even, &context);
        EXPECT_FALSE(finished);
        EXPECT_TRUE(context.cancelled);
        // The count is exactly seven, so no further step ran after the refusal.
        EXPECT_EQ(recorder.percents.size(), 7u) << variant;

        // The same context is reused; a fresh run with exponent 9 must finish and reset cancelled
        // to false.
        recorder.cancelAt = 0;
        EXPECT_TRUE(MpPow2Mod(r, MpFromWord(9), m, 48, &context));
        EXPECT_FALSE(context.cancelled);
    }
}

}  // namespace
}  // namespace sarvel
