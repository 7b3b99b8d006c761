// The prime search: small-prime table, sieve, Rabin-Miller, the group derivation (checked
// with the published table rows and an independent SHA-1), and whole searches with their
// window, cancel and range exhaustion.

#include "crypto/prime_search.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <random>

#include "crypto/group_parameters.h"
#include "crypto/mp_powmod.h"
#include "crypto/prime_rabin_miller.h"
#include "mp_gmp_oracle.h"
#include "recording_interaction.h"

namespace sarvel {
namespace {

using testing::hexNumber;
using testing::Mpz;
using testing::RecordingInteraction;

struct TableRow {
    const char* q;
    uint16_t counters[3];  // 512, 1024, 1536 bits
};
const TableRow kRows[] = {
    {"C96B9EE479E585394683B1BFC02B1A167D6F0DD3", {82, 1992, 526}},
    {"F0F143BC43533F857BDCEAE20913B57901CED9E9", {272, 336, 1096}},
};
constexpr int kSizes[] = {512, 1024, 1536};

bool gmpPrime(const MpNumber& x) {
    Mpz g(x.data(), x.size());
    return mpz_probab_prime_p(g, 30) > 0;
}

// A fixed pool for repeatable searches.
class FixedRandom : public RandomBytes {
  public:
    explicit FixedRandom(uint32_t seed) : rng_(seed) {}
    void PoolRandomBytes(size_t count, uint8_t* buffer) override {
        for (size_t i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>(rng_());
    }

  private:
    std::mt19937 rng_;
};

// Keeps the window states that differ from the one before (a search refreshes the window
// after every exponent bit), and cancels after a given number of refreshes.
class WindowRecorder : public RecordingInteraction {
  public:
    std::vector<Progress> changes;
    bool progress(const Progress& state) override {
        ++progressCalls;
        if (changes.empty() || changes.back().q.status != state.q.status ||
            changes.back().p.status != state.p.status ||
            changes.back().q.passed != state.q.passed ||
            changes.back().p.passed != state.p.passed ||
            changes.back().q.failed != state.q.failed ||
            changes.back().p.failed != state.p.failed) {
            changes.push_back(state);
            if (state.p.status == "Working" && pPhaseFrom == 0) pPhaseFrom = progressCalls;
        }
        return cancelAfterProgressCalls < 0 || progressCalls <= cancelAfterProgressCalls;
    }
    void progressEnd() override { ++progressEnds; }
    int pPhaseFrom = 0;  // the call that first showed p "Working"
};

TEST(SmallPrimes, TableMarksExactlyTheOddPrimes) {
    SmallPrimeTable table;
    table.BuildSmallPrimes();
    EXPECT_FALSE(table.bit(0));  // 1
    EXPECT_TRUE(table.bit(1));   // 3
    EXPECT_FALSE(table.bit(4));  // 9
    for (size_t i = 0; i < SmallPrimeTable::kBits; ++i) {
        const uint32_t m = static_cast<uint32_t>(2 * i + 1);
        bool prime = m > 2;
        for (uint32_t d = 3; d * d <= m && prime; d += 2) prime = m % d != 0;
        ASSERT_EQ(table.bit(i), prime) << m;
    }
    EXPECT_EQ(table.count(), 6541u);
    EXPECT_EQ(table.primes()[0], 3);
    EXPECT_EQ(table.primes()[table.count() - 1], 65521);
}

// A set sieve bit must mean "no prime below 65536 divides the candidate", for the q search
// (step 2) and the p search (step 2q).
TEST(PrimeSearch, SieveKeepsExactlyTheCandidatesWithoutSmallFactors) {
    FixedRandom random(1);
    RecordingInteraction interaction;
    PrimeSearch search(random, interaction);
    Mpz primorial, candidate, step, divisor;
    mpz_primorial_ui(primorial, 65535);
    mpz_divexact_ui(primorial, primorial, 2);

    const MpNumber q = hexNumber(kRows[0].q);
    MpNumber k{}, p{}, twoQ{};
    DeriveMultiplier(q, 11, k);
    FormModulus(k, q, 16, p);
    MpShiftLeft1(twoQ.data(), q.data(), 6, 5);
    std::mt19937_64 rng(2);
    MpNumber qStart = testing::randomNumber(rng, 5, true, true);

    struct Case {
        MpNumber x, y;
        size_t topLimb;
    };
    const Case cases[] = {{qStart, MpFromWord(2), 4}, {p, twoQ, 15}};
    for (const Case& c : cases) {
        search.SetCandidate(c.x, c.y, c.topLimb);
        search.SieveCandidates();
        candidate.set(c.x.data(), kMpLimbs);
        step.set(c.y.data(), kMpLimbs);
        size_t kept = 0;
        for (size_t i = 0; i < 3000; ++i) {
            mpz_gcd(divisor, candidate, primorial);
            ASSERT_EQ(search.sieveBit(i), mpz_cmp_ui(divisor.get(), 1) == 0) << "candidate " << i;
            kept += search.sieveBit(i) ? 1 : 0;
            mpz_add(candidate, candidate, step);
        }
        EXPECT_GT(kept, 150u);  // about a tenth survive
        EXPECT_LT(kept, 450u);
    }
}

TEST(RabinMiller, PrimesPassAndCompositesFail) {
    struct Case {
        MpNumber x;
        size_t n;
        bool passes[5];  // bases 2, 3, 5, 7, 11
    };
    const MpNumber q = hexNumber(kRows[0].q);
    MpNumber k{}, p{};
    RebuildModulus(q, kRows[0].counters[2], 48, k, p);
    MpNumber pSquared{};  // composite of full size
    MpNumber smallP{};
    RebuildModulus(q, kRows[0].counters[0], 16, k, smallP);
    MpMul(pSquared.data(), smallP.data(), smallP.data(), 32, 16, 16);
    const Case cases[] = {
        {q, 5, {true, true, true, true, true}},                     // 160-bit prime
        {p, 48, {true, true, true, true, true}},                    // 1536-bit prime
        {MpFromWord(561), 1, {false, false, false, false, false}},  // Carmichael
        {MpFromWord(2047), 1, {true, false, false, false, true}},   // 23·89
        // Strong pseudoprime to 2, 3, 5 and 7; only 11 catches it.
        {MpFromWord(3215031751u), 1, {true, true, true, true, false}},
        {pSquared, 32, {false, false, false, false, false}},
    };
    const uint32_t bases[] = {2, 3, 5, 7, 11};
    for (const Case& c : cases) {
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(RabinMillerRound(c.x, c.n, bases[i]), c.passes[i])
                << c.x[0] << " base " << bases[i];
        }
    }
    EXPECT_FALSE(RabinMillerRound(MpFromWord(1000), 1, 2));  // even
    EXPECT_FALSE(RabinMillerRound(MpFromWord(1), 1, 2));
}

TEST(GroupParameters, DeriveMultiplierFor512Bits) {
    // Three blocks (limbs 0..14) are hashed, each the reversed SHA-1 of the 20 bytes before
    // it; limbs from 11 up are then zeroed, bit 0 cleared and the top two bits of limb 10 set.
    const MpNumber q = hexNumber(kRows[0].q);
    uint8_t chain[15 * 4];
    uint8_t input[20];
    MpToBytes(q, input, 20);
    for (int block = 0; block < 3; ++block) {
        uint8_t digest[20];
        SHA1(block == 0 ? input : chain + 20 * (block - 1), 20, digest);
        std::reverse_copy(digest, digest + 20, chain + 20 * block);
    }
    MpNumber want = MpFromBytes(chain, 44);
    want[0] &= ~1u;
    want[10] |= 0xC0000000u;

    MpNumber k{};
    k.fill(0xFFFFFFFFu);
    DeriveMultiplier(q, 11, k);
    EXPECT_EQ(k, want);
}

TEST(GroupParameters, TableRowsRebuildPrimesWithGeneratorsOfOrderQ) {
    for (const TableRow& row : kRows) {
        const MpNumber q = hexNumber(row.q);
        for (size_t size = 0; size < 3; ++size) {
            const int bits = kSizes[size];
            const size_t n = static_cast<size_t>(bits) / 32;
            MpNumber k{}, p{}, g{}, check{};
            RebuildModulus(q, row.counters[size], n, k, p);
            EXPECT_EQ(MpBitLength(p.data(), kMpLimbs), static_cast<size_t>(bits));
            EXPECT_TRUE(gmpPrime(p)) << row.q << " " << bits;
            Mpz gp(p.data(), n), gk(k.data(), n), gq(q.data(), 5), kq;
            mpz_mul(kq, gk, gq);
            mpz_add_ui(kq, kq, 1);
            EXPECT_EQ(mpz_cmp(kq, gp), 0);

            ASSERT_EQ(MakeGenerator(p, k, bits, g), GeneratorResult::Ok);
            ASSERT_TRUE(MpPowMod(check, g, q, n, p));
            EXPECT_EQ(check, MpFromWord(1)) << "g^q mod p, " << bits << " bits";
            EXPECT_TRUE(CheckPrimeTableRow(q, row.counters[size], bits));
        }
    }
    // A counter off by two gives a composite p; a size not in use is refused.
    const MpNumber q = hexNumber(kRows[0].q);
    EXPECT_FALSE(CheckPrimeTableRow(q, 84, 512));
    EXPECT_FALSE(CheckPrimeTableRow(q, 82, 768));
}

TEST(GroupParameters, MakeGeneratorMovesTheMeterAndReportsCancelAndOne) {
    const MpNumber q = hexNumber(kRows[1].q);
    MpNumber k{}, p{}, g{};
    RebuildModulus(q, kRows[1].counters[0], 16, k, p);
    RecordingInteraction interaction;
    InteractionMeter meter(interaction, "Creating generator", "512-bit g");
    ASSERT_EQ(MakeGenerator(p, k, 512, g, &meter), GeneratorResult::Ok);
    ASSERT_FALSE(interaction.progressLog.empty());
    EXPECT_EQ(interaction.progressLog.back().window, ProgressWindow::Exponentiation);
    EXPECT_EQ(interaction.progressLog.back().caption, "Creating generator");
    EXPECT_EQ(interaction.progressLog.back().line, "512-bit g");
    EXPECT_EQ(interaction.progressLog.back().current, 100);
    EXPECT_EQ(interaction.progressLog.size(), MpBitLength(k.data(), 48) - 1);

    RecordingInteraction cancelling;
    cancelling.cancelAfterProgressCalls = 10;
    InteractionMeter cancelMeter(cancelling, "Creating generator", "512-bit g");
    EXPECT_EQ(MakeGenerator(p, k, 512, g, &cancelMeter), GeneratorResult::Cancelled);
    EXPECT_EQ(cancelling.progressCalls, 11);

    // 2^k = 1 when k is a multiple of the order of 2, e.g. k = p - 1.
    MpNumber pMinusOne = p;
    pMinusOne[0] -= 1;
    EXPECT_EQ(MakeGenerator(p, pMinusOne, 512, g), GeneratorResult::One);
}

TEST(PrimeSearch, FreshGroupsAtEverySizeRebuildFromTheirCounter) {
    for (int bits : kSizes) {
        FixedRandom random(static_cast<uint32_t>(bits));
        WindowRecorder interaction;
        PrimeSearch search(random, interaction);
        ASSERT_EQ(search.GenerateGroup(bits), SearchOutcome::Found) << bits;
        const GroupParameters& group = search.group();
        const size_t n = static_cast<size_t>(bits) / 32;

        EXPECT_EQ(group.bits, bits);
        EXPECT_EQ(MpBitLength(group.q.data(), kMpLimbs), 160u);
        EXPECT_EQ(MpBitLength(group.p.data(), kMpLimbs), static_cast<size_t>(bits));
        EXPECT_TRUE(gmpPrime(group.q));
        EXPECT_TRUE(gmpPrime(group.p));
        EXPECT_EQ(group.counter % 2, 0);
        MpNumber k{}, p{};
        RebuildModulus(group.q, group.counter, n, k, p);
        EXPECT_EQ(p, group.p);
        EXPECT_EQ(k, group.k);

        // The window: shown with q "Working" and p empty, then q "Done" / p "Working", and
        // p "Done" at the end, kept up half a second and closed once.
        ASSERT_GE(interaction.changes.size(), 3u);
        EXPECT_EQ(interaction.changes.front().window, ProgressWindow::PrimeSearch);
        EXPECT_EQ(interaction.changes.front().primeBits, bits);
        EXPECT_EQ(interaction.changes.front().q.status, "Working");
        EXPECT_EQ(interaction.changes.front().p.status, "");
        EXPECT_EQ(interaction.changes.front().q.passed, 0);
        const Progress& last = interaction.changes.back();
        EXPECT_EQ(last.q.status, "Done");
        EXPECT_EQ(last.p.status, "Done");
        EXPECT_GE(last.q.passed, 5);
        EXPECT_GE(last.p.passed, 5);
        EXPECT_EQ(interaction.pausedMilliseconds, 500);
        EXPECT_EQ(interaction.progressEnds, 1);
        EXPECT_TRUE(interaction.messages.empty());
    }
}

TEST(PrimeSearch, CancelStopsTheSearchAtOnce) {
    int pPhaseFrom;
    {
        FixedRandom random(7);
        WindowRecorder interaction;
        PrimeSearch search(random, interaction);
        ASSERT_EQ(search.GenerateGroup(1024), SearchOutcome::Found);
        pPhaseFrom = interaction.pPhaseFrom;
    }
    // The same search cancelled while the window first shows, in the q phase, and in the
    // middle of the first p-phase exponentiation (1023 exponent bits).
    for (int cancelAfter : {0, 3, pPhaseFrom + 300}) {
        FixedRandom random(7);
        WindowRecorder interaction;
        interaction.cancelAfterProgressCalls = cancelAfter;
        PrimeSearch search(random, interaction);
        EXPECT_EQ(search.GenerateGroup(1024), SearchOutcome::Cancelled);
        EXPECT_EQ(interaction.progressCalls, cancelAfter + 1);  // nothing ran after the cancel
        EXPECT_EQ(interaction.progressEnds, 1);
        EXPECT_TRUE(interaction.messages.empty());
        EXPECT_EQ(interaction.changes.back().p.status, cancelAfter > pPhaseFrom ? "Working" : "");
    }
}

TEST(PrimeSearch, ExhaustedRangeIsReported) {
    // Every candidate is a multiple of 3: the sieve keeps none and the counter runs out.
    FixedRandom random(8);
    RecordingInteraction interaction;
    PrimeSearch search(random, interaction);
    MpNumber x{};
    x[5] = 3;  // 3·2^160
    search.SetCandidate(x, MpFromWord(6), 5);
    PrimeRow row;
    EXPECT_EQ(search.FindPrime(row), SearchOutcome::RangeExhausted);
    ASSERT_EQ(interaction.messages.size(), 1u);
    EXPECT_EQ(interaction.messages[0].box, Box::Error);
    EXPECT_EQ(interaction.messages[0].text, "Prime not found in sieve range.");
    EXPECT_EQ(search.counter(), 0);
    EXPECT_EQ(row.passed + row.failed, 0);

    EXPECT_EQ(search.GenerateGroup(1000), SearchOutcome::UnsupportedSize);
}

}  // namespace
}  // namespace sarvel

namespace sarvel {
namespace {

TEST(PrimeSearch, ModulusSearchForAGivenQFindsTheTableCounters) {
    FixedRandom random(9);
    WindowRecorder interaction;
    PrimeSearch search(random, interaction);
    for (const TableRow& row : kRows) {
        for (size_t size = 0; size < 3; ++size) {
            ASSERT_EQ(search.FindModulus(hexNumber(row.q), kSizes[size]), SearchOutcome::Found);
            EXPECT_EQ(search.group().counter, row.counters[size]) << row.q << " " << kSizes[size];
        }
    }
    EXPECT_EQ(interaction.changes.front().q.status, "Done");
    EXPECT_EQ(interaction.progressEnds, 6);
}

}  // namespace
}  // namespace sarvel
