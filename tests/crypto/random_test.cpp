#define OPENSSL_SUPPRESS_DEPRECATED
#include "crypto/random.h"

#include <gtest/gtest.h>
#include <openssl/rc4.h>
#include <openssl/sha.h>

#include <algorithm>
#include <vector>

namespace sarvel {
namespace {

TEST(GeneralRandom, StepsTheCongruentialSeedAndScalesByTheHighWord) {
    GeneralRandom zero(0);
    EXPECT_EQ(zero.Next(256), 0u);
    EXPECT_EQ(zero.seed, 1u);
    // seed 1 -> 134775814; 256 * 134775814 >> 32 = 8.
    EXPECT_EQ(zero.Next(256), 8u);
    EXPECT_EQ(zero.seed, 134775814u);

    // The result always lies in 0..n-1, also at the ends of the range.
    GeneralRandom g(0xDEADBEEF);
    for (int n = 0; n < 1000; ++n) {
        EXPECT_EQ(g.Next(1), 0u);
        EXPECT_LT(g.Next(0xFFFFFFFFu), 0xFFFFFFFFu);
        EXPECT_LT(g.Next(10), 10u);
    }
    EXPECT_EQ(g.Next(0), 0u);
}

TEST(GeneralRandom, ClockSeedIsTheMillisecondOfTheDayAndSameSeedRepeats) {
    const GeneralRandom fromClock = GeneralRandom::FromClock();
    EXPECT_LT(fromClock.seed, 86400000u);

    GeneralRandom a(12345678), b(12345678);
    std::vector<uint8_t> x(64), y(64);
    a.Fill(x.data(), x.size());
    b.Fill(y.data(), y.size());
    EXPECT_EQ(x, y);
}

// Hands back fixed pool bytes and remembers what it was given.
class FixedEntropy : public EntropyCollector {
  public:
    void CollectEntropy(std::array<uint8_t, 20>& pool) override {
        ++calls;
        received = pool;
        for (size_t n = 0; n < pool.size(); ++n) pool[n] ^= static_cast<uint8_t>(0xA0 + n);
        mixed = pool;
    }
    int calls = 0;
    std::array<uint8_t, 20> received{};
    std::array<uint8_t, 20> mixed{};
};

TEST(PoolRandom, SeedsOnceFromThePoolDigestAndThenDrawsTheKeystream) {
    GeneralRandom general(777);
    FixedEntropy entropy;
    PoolRandom pool(general, entropy);
    EXPECT_FALSE(pool.Seeded());

    // Even an empty first request seeds the generator; later ones never collect again.
    pool.PoolRandomBytes(0, nullptr);
    EXPECT_TRUE(pool.Seeded());
    std::vector<uint8_t> drawn(300);
    pool.PoolRandomBytes(20, drawn.data());
    pool.PoolRandomBytes(280, drawn.data() + 20);
    EXPECT_EQ(entropy.calls, 1);

    // The pool arrived filled with the general generator's bytes.
    GeneralRandom replay(777);
    std::array<uint8_t, 20> prefill;
    replay.Fill(prefill.data(), prefill.size());
    EXPECT_EQ(entropy.received, prefill);

    // Key = the first 10 bytes of the digest area (the standard digest's last 10, reversed).
    uint8_t digest[SHA_DIGEST_LENGTH];
    SHA1(entropy.mixed.data(), entropy.mixed.size(), digest);
    uint8_t key[10];
    for (int n = 0; n < 10; ++n) key[n] = digest[19 - n];
    RC4_KEY rc4;
    RC4_set_key(&rc4, 10, key);
    std::vector<uint8_t> zeros(300, 0), expected(300);
    RC4(&rc4, zeros.size(), zeros.data(), expected.data());
    EXPECT_EQ(drawn, expected);
}

TEST(SystemEntropy, MixesFreshBytesIntoThePool) {
    SystemEntropy entropy;
    std::array<uint8_t, 20> a{}, b{};
    entropy.CollectEntropy(a);
    entropy.CollectEntropy(b);
    EXPECT_NE(a, (std::array<uint8_t, 20>{}));
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace sarvel
