/*
 * Tests the splitting of a 20-byte secret into trustee shares, and the trustee policy file.
 * Combine turns 1-based trustee numbers into numbered shares and rebuilds the secret with
 * CombineShares. The sharing tests cover every threshold subset in any order, threshold 1, the
 * redraw of a byte that would reach 256, and a full ten-trustee combination. The TrusteeFile tests
 * encode a policy into ten bytes, check them against SHA-1, save, load, reject damaged or short
 * files, and report a failed write.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "keys/trustee_policy.h"
#include "keys/trustee_shares.h"
#include "recording_interaction.h"
#include "test_random.h"

namespace sarvel {
namespace {

namespace fs = std::filesystem;

// Byte i is i * 37 + 255 modulo 256, so byte 0 is 255 and byte 1 is 36; the top byte value is
// included on purpose.
std::array<uint8_t, 20> Secret() {
    std::array<uint8_t, 20> secret;
    for (size_t i = 0; i < 20; ++i) secret[i] = static_cast<uint8_t>(i * 37 + 255);
    return secret;
}

// Trustee numbers are 1-based, so trustee j's share is shares[j - 1]; picked keeps the caller's
// order, so tests can pass shares out of order.
std::array<uint8_t, 20> Combine(int t, const std::vector<TrusteeShare>& shares,
                                const std::vector<int>& trustees) {
    std::vector<NumberedShare> picked;
    for (int j : trustees) {
        NumberedShare s;
        s.trustee = j;
        std::copy_n(shares[j - 1].data(), 20, s.share.data());
        picked.push_back(std::move(s));
    }
    std::array<uint8_t, 20> out{};
    CombineShares(t, std::move(picked), out.data());
    return out;
}

TEST(TrusteeShares, AnyThresholdSubsetInAnyOrderRebuildsTheKey) {
    testing::CountingRandom random;
    const auto secret = Secret();
    auto shares = MakeShares(secret.data(), 3, 5, random);
    ASSERT_EQ(shares.size(), 5u);
    std::vector<int> all{1, 2, 3, 4, 5};
    // Goes through all ten 3-element subsets of 5 trustees and passes each one as {c, a, b}, so
    // the order is not ascending.
    for (int a = 1; a <= 5; ++a)
        for (int b = a + 1; b <= 5; ++b)
            for (int c = b + 1; c <= 5; ++c) {
                std::vector<int> pick{c, a, b};
                EXPECT_EQ(Combine(3, shares, pick), secret) << a << b << c;
            }
    // Two shares of a threshold-3 split give some other 20 bytes, not the secret.
    EXPECT_NE(Combine(3, shares, {1, 2}), secret) << "two shares of a 3-threshold are not enough";
}

TEST(TrusteeShares, ThresholdOneSharesAreTheKey) {
    testing::CountingRandom random;
    const auto secret = Secret();
    auto shares = MakeShares(secret.data(), 1, 4, random);
    // With threshold 1 there are no random coefficients, so every share is the secret itself.
    for (const auto& share : shares)
        EXPECT_TRUE(std::equal(secret.begin(), secret.end(), share.data()));
    EXPECT_EQ(Combine(1, shares, {3}), secret);
}

TEST(TrusteeShares, AByteThatWouldBe256IsDrawnAgain) {
    // t = 2, one trustee: v = s + a1. s = 255 and a1 = 1 give 256; the next draw must be used.
    std::deque<uint8_t> bytes;
    // The first 9-byte draw starts with 1 and the rest are zeros. The test expects 21 draws of 9
    // bytes: one per secret byte, plus the repeated draw for byte 0.
    for (int i = 0; i < 9; ++i) bytes.push_back(i == 0 ? 1 : 0);
    for (int i = 0; i < 9 * 20; ++i) bytes.push_back(0);
    testing::ScriptedRandom random(bytes);
    // Only byte 0 is 255; the other 19 bytes are zero.
    uint8_t secret[20] = {255};
    auto shares = MakeShares(secret, 2, 1, random);
    // After the redraw, a1 is 0, so the share byte is 255 + 0.
    EXPECT_EQ(shares[0][0], 255);
    EXPECT_EQ(random.consumed, 9u * 21);
}

TEST(TrusteeShares, FieldTablesAreRight) {
    // d * inv(d) = 1 mod 257 for the interpolation's differences -9..9, checked through a
    // combination whose result depends on every inverse: t = 10 over all ten trustees.
    testing::CountingRandom random;
    const auto secret = Secret();
    // Ten trustees at threshold 10 use every difference between trustee numbers, from -9 to 9.
    auto shares = MakeShares(secret.data(), 10, 10, random);
    std::vector<int> all(10);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(Combine(10, shares, all), secret);
}

class TrusteeFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process ID in the name keeps concurrent test processes out of each other's folders;
        // the folder is emptied before each test and removed after it.
        dir_ = fs::temp_directory_path() / ("sarvel-policy-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(TrusteeFile, CheckValueIsTheDigestWordOverTheFirstSixBytes) {
    TrusteePolicy policy;
    policy.reserved = {9, 8, 7, 6};
    policy.threshold = 3;
    policy.passwordEncryptionDisabled = true;
    // The encoding is four reserved bytes, the threshold, the flag as 1, and then four check
    // bytes.
    auto bytes = EncodeTrusteePolicy(policy);
    // The digest area is the standard digest reversed, so its bytes 8-11 are the standard
    // digest's bytes 11, 10, 9, 8.
    uint8_t d[20];
    SHA1(bytes.data(), 6, d);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.end())),
              (std::vector<uint8_t>{9, 8, 7, 6, 3, 1, d[11], d[10], d[9], d[8]}));

    testing::RecordingInteraction ui;
    ASSERT_TRUE(SaveTrusteePolicy(dir_.string(), policy, ui));
    auto loaded = LoadTrusteePolicy(dir_.string());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->reserved, policy.reserved);
    EXPECT_EQ(loaded->threshold, 3);
    EXPECT_TRUE(loaded->passwordEncryptionDisabled);

    // A changed byte without a new check value is not believed: reserved, threshold, check.
    for (size_t offset : {1u, 4u, 9u}) {
        auto damaged = bytes;
        damaged[offset] ^= 1;
        std::ofstream(dir_ / "sarvel3.cfg", std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()), damaged.size());
        EXPECT_FALSE(LoadTrusteePolicy(dir_.string())) << offset;
    }
    // A 5-byte file is too short and is refused.
    std::ofstream(dir_ / "sarvel3.cfg", std::ios::binary) << "short";
    EXPECT_FALSE(LoadTrusteePolicy(dir_.string()));
}

TEST_F(TrusteeFile, FailedWriteSaysSo) {
    testing::RecordingInteraction ui;
    // The target folder does not exist, so the save fails and reports exactly one error box.
    EXPECT_FALSE(SaveTrusteePolicy((dir_ / "missing" / "dir").string(), TrusteePolicy{}, ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Error updating SARVEL3.CFG file.");
    EXPECT_EQ(ui.messages[0].box, Box::Error);
}

}  // namespace
}  // namespace sarvel
