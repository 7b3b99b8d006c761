/*
 * Checks key wrapping, unwrapping, signing and password checks against three keys of 512, 1024 and
 * 1536 bits made once for the whole suite in a scratch key ring. The wrap and signature tests
 * recompute the expected bytes independently with GMP (A = g^e and B = y^e mod p; r and s mod q)
 * and compare them byte for byte with the library's output. The other tests feed altered blocks,
 * keys, signatures or passwords and check the status or verdict that comes back. Tests that need a
 * changed key copy a fixture key first, so the shared keys stay as created.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>

#include "key_fixtures.h"
#include "keys/key_wrap.h"
#include "keys/signature.h"

namespace sarvel {
namespace {

using testing::Mpz;

// Fixture whose static members are shared by every test in the suite, so key generation runs once
// rather than once per test.
class KeysOfAllSizes : public ::testing::Test {
  protected:
    // The ring file must exist before MakeTableKey adds keys to it. All three keys use the same
    // password, which the unwrap and signing tests depend on.
    static void SetUpTestSuite() {
        dir_ = new testing::ScratchDir("wrap");
        ring_ = dir_->file("ring.ppk");
        CreateKeyRing(ring_);
        keys_[0] = testing::MakeTableKey(ring_, 512, 0x11111105, "Secret password");
        keys_[1] = testing::MakeTableKey(ring_, 1024, 0x2222221B, "Secret password");
        keys_[2] = testing::MakeTableKey(ring_, 1536, 0x33333330, "Secret password");
    }
    // Frees the ScratchDir allocated in SetUpTestSuite; ring_ and keys_ are statics and simply
    // remain.
    static void TearDownTestSuite() { delete dir_; }
    static testing::ScratchDir* dir_;
    static std::string ring_;
    static KeyRecord keys_[3];
};
// Static data members need these out-of-class definitions, or the fixture fails to link.
testing::ScratchDir* KeysOfAllSizes::dir_ = nullptr;
std::string KeysOfAllSizes::ring_;
KeyRecord KeysOfAllSizes::keys_[3];

// A fixed 20-byte secret (0xA0, 0xA1, … 0xB3) so the expected masked bytes can be computed; for
// example, byte 3 is 0xA3.
std::array<uint8_t, 20> SessionKey() {
    std::array<uint8_t, 20> key;
    for (int i = 0; i < 20; ++i) key[i] = static_cast<uint8_t>(0xA0 + i);
    return key;
}

TEST_F(KeysOfAllSizes, WrappedBlockMatchesTheGroupArithmetic) {
    const auto secret = SessionKey();
    for (const KeyRecord& key : keys_) {
        // k is the number of secret bytes wrapped; 20 covers the whole secret and 5 leaves most of
        // the masked field zero.
        for (size_t k : {5u, 16u, 20u}) {
            std::deque<uint8_t> e;
            // These 20 scripted bytes become the ephemeral exponent e. For example, byte 1 is 0xF0
            // ^ 13 = 0xFD and byte 2 is 0xF0 ^ 26 = 0xEA.
            for (int i = 0; i < 20; ++i) e.push_back(static_cast<uint8_t>(0xF0 ^ (i * 13)));
            testing::ScriptedRandom random(e);
            auto block = WrapKey(key, secret.data(), k, random, {});
            ASSERT_TRUE(block);
            EXPECT_EQ(block->sizeCode, key.sizeCode());
            EXPECT_EQ(block->keyId, key.keyId());
            // Block length is one size-code byte, a four-byte key id, 20 masked bytes and one
            // n-byte number; with n = 64 that gives 89.
            EXPECT_EQ(KeyBlockLength(Algorithm::Blowfish, key.sizeCode()),
                      1 + 4 + 20 + key.numberBytes());

            // A = g^e, B = y^e, mask = SHA-1 over B's bytes, reversed.
            const size_t n = key.numberBytes();
            std::vector<uint8_t> eBytes(e.begin(), e.end());
            Mpz p(key.field(key_offset::kP), n), g(key.field(key_offset::kG), n),
                y(key.field(key_offset::kY), n), ez(eBytes.data(), 20), a, b;
            // The group arithmetic is redone with GMP instead of the library's own code, so a
            // shared bug in both cannot hide.
            testing::PowMpz(a, g, ez, p);
            testing::PowMpz(b, y, ez, p);
            // Only the first n bytes of ephemeral are compared, because the array may be wider
            // than the smallest key needs.
            EXPECT_EQ(a.bytes(n),
                      std::vector<uint8_t>(block->ephemeral.begin(), block->ephemeral.begin() + n));
            uint8_t d[20];
            auto bBytes = b.bytes(n);
            SHA1(bBytes.data(), n, d);
            for (size_t i = 0; i < 20; ++i) {
                // The digest is applied in reverse: mask byte 0 uses d[19] and byte 19 uses d[0].
                // Positions at or beyond k must be zero, so with k = 5 only bytes 0 to 4 carry
                // data.
                const uint8_t expected = i < k ? static_cast<uint8_t>(d[19 - i] ^ secret[i]) : 0;
                EXPECT_EQ(block->maskedKey[i], expected) << i;
            }
        }
    }
}

// Unwrapping with a case-changed password still returns Ok but yields different bytes, so the
// status alone does not prove that the password was right.
TEST_F(KeysOfAllSizes, UnwrapNeedsTheExactPassword) {
    const auto secret = SessionKey();
    // CountingRandom gives new bytes on every call, which is what lets the two wraps below differ.
    testing::CountingRandom random;
    for (const KeyRecord& key : keys_) {
        auto first = WrapKey(key, secret.data(), 16, random, {});
        auto second = WrapKey(key, secret.data(), 16, random, {});
        ASSERT_TRUE(first && second);
        EXPECT_NE(first->ephemeral, second->ephemeral) << "a fresh exponent for every block";
        for (const KeyBlock* block : {&*first, &*second}) {
            SecureBytes<20> out;
            ASSERT_EQ(UnwrapKey("Secret password", key, *block, {}, out), UnwrapStatus::Ok);
            // Only 16 bytes are compared, since only 16 were wrapped.
            EXPECT_TRUE(std::equal(secret.begin(), secret.begin() + 16, out.data()));
            ASSERT_EQ(UnwrapKey("secret password", key, *block, {}, out), UnwrapStatus::Ok);
            EXPECT_FALSE(std::equal(secret.begin(), secret.begin() + 16, out.data()));
        }
    }
}

TEST_F(KeysOfAllSizes, UnwrapRefusesDamagedBlocksAndForeignKeys) {
    const auto secret = SessionKey();
    testing::CountingRandom random;
    const KeyRecord& key = keys_[0];
    auto block = WrapKey(key, secret.data(), 20, random, {});
    SecureBytes<20> out;
    KeyBlock tooBig = *block;
    // An ephemeral value equal to p is outside the group's range and must be refused as a damaged
    // block.
    std::copy_n(key.field(key_offset::kP), 64, tooBig.ephemeral.begin());  // A = p
    EXPECT_EQ(UnwrapKey("Secret password", key, tooBig, {}, out), UnwrapStatus::DamagedBlock);
    KeyBlock one = *block;
    one.ephemeral.fill(0);
    one.ephemeral[0] = 1;
    EXPECT_EQ(UnwrapKey("Secret password", key, one, {}, out), UnwrapStatus::DamagedBlock);
    // A block wrapped for keys_[0] but presented with keys_[1] is reported as a key mismatch, not
    // as damage.
    EXPECT_EQ(UnwrapKey("Secret password", keys_[1], *block, {}, out), UnwrapStatus::KeyMismatch);
    KeyRecord broken = key;
    // Size code 7 makes the key record itself fail as DamagedKey, even though it also no longer
    // matches the block. This shows the key record is checked before it is compared with the
    // block.
    broken.setSizeCode(7);
    EXPECT_EQ(UnwrapKey("Secret password", broken, *block, {}, out), UnwrapStatus::DamagedKey);

    testing::RecordingInteraction ui;
    // The interaction cancels on its fifth progress report, and the unwrap must then end with
    // Cancelled.
    ui.cancelAfterProgressCalls = 5;
    EXPECT_EQ(UnwrapKey("Secret password", key, *block, {&ui, "c", "l"}, out),
              UnwrapStatus::Cancelled);
}

// Hashes the raw bytes of the text, with no terminator.
Sha1Digest DigestOf(const std::string& text) {
    return Sha1Of(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST_F(KeysOfAllSizes, SignatureMatchesTheGroupArithmeticAndVerifies) {
    for (const KeyRecord& key : keys_) {
        const Sha1Digest h = DigestOf("the document");
        std::deque<uint8_t> kBytes;
        for (int i = 0; i < 20; ++i) kBytes.push_back(static_cast<uint8_t>(0xFF - i));
        testing::ScriptedRandom random(kBytes);
        SecretNumber k, x;
        DrawNonce(random, k);
        DerivePrivateExponent("Secret password", key.keyId(), x);
        // x is copied into GMP before SignDigest, because signing wipes x.
        Mpz xz(reinterpret_cast<const uint8_t*>(x.value.data()), 20);
        auto values = SignDigest(h, k, x, key, {});
        ASSERT_TRUE(values);
        EXPECT_TRUE(std::all_of(x.value.begin(), x.value.end(), [](uint32_t w) { return w == 0; }))
            << "x is wiped after signing";

        const size_t n = key.numberBytes();
        Mpz p(key.field(key_offset::kP), n), g(key.field(key_offset::kG), n),
            q(key.field(key_offset::kQ), 20),
            kz(reinterpret_cast<const uint8_t*>(k.value.data()), 20), hz(h.data(), 20), r, s;
        EXPECT_LT(mpz_sizeinbase(kz.v, 2), 160u) << "bit 159 of the nonce is clear";
        // Expected values: r = (g^k mod p) mod q and s = (k − x·r·h) mod q. mpz_mod always returns
        // a non-negative remainder, so a negative difference wraps into the range 0 to q−1.
        testing::PowMpz(r, g, kz, p);
        mpz_mod(r.v, r.v, q.v);
        mpz_mul(s.v, xz.v, r.v);
        mpz_mul(s.v, s.v, hz.v);
        mpz_sub(s.v, kz.v, s.v);
        mpz_mod(s.v, s.v, q.v);
        EXPECT_EQ(r.bytes(20), std::vector<uint8_t>(values->r.begin(), values->r.end()));
        EXPECT_EQ(s.bytes(20), std::vector<uint8_t>(values->s.begin(), values->s.end()));

        EXPECT_EQ(VerifyDigest(h, *values, key, {}), Verdict::Valid);
        // A one-letter change in the document gives a different digest, and the verdict must turn
        // Invalid.
        EXPECT_EQ(VerifyDigest(DigestOf("the documenT"), *values, key, {}), Verdict::Invalid);
        // Picks whichever fixture key is not the signer.
        const KeyRecord& other = &key == &keys_[0] ? keys_[1] : keys_[0];
        EXPECT_EQ(VerifyDigest(h, *values, other, {}), Verdict::Invalid);
        SignatureValues outOfRange = *values;
        // s = q lies outside the range 0 to q−1 and must be rejected, even though it is congruent
        // to 0.
        std::copy_n(key.field(key_offset::kQ), 20, outOfRange.s.begin());  // s = q
        EXPECT_EQ(VerifyDigest(h, outOfRange, key, {}), Verdict::Invalid);
        SignatureValues zero = *values;
        // r = 0 must be rejected.
        zero.r.fill(0);
        EXPECT_EQ(VerifyDigest(h, zero, key, {}), Verdict::Invalid);
    }
}

TEST_F(KeysOfAllSizes, ResigningGivesNewValuesThatAllVerify) {
    // Seeded CountingRandom, so the two nonces drawn in the loop differ.
    testing::CountingRandom random(7);
    const Sha1Digest h = DigestOf("again");
    std::vector<SignatureValues> seen;
    for (int i = 0; i < 2; ++i) {
        SecretNumber k, x;
        DrawNonce(random, k);
        // x is derived again on each round, because SignDigest wipes it.
        DerivePrivateExponent("Secret password", keys_[2].keyId(), x);
        auto values = SignDigest(h, k, x, keys_[2], {});
        ASSERT_TRUE(values);
        EXPECT_EQ(VerifyDigest(h, *values, keys_[2], {}), Verdict::Valid);
        seen.push_back(*values);
    }
    // Different nonces must give different r and s, and both signatures must still verify.
    EXPECT_NE(seen[0].r, seen[1].r);
    EXPECT_NE(seen[0].s, seen[1].s);
}

TEST_F(KeysOfAllSizes, KeyPasswordCheck) {
    // A fixed date keeps the expiry result independent of the real clock.
    const CivilDate today{2030, 1, 1};
    {
        testing::RecordingInteraction ui;
        ui.queuePassword("Secret password");
        SecretNumber x;
        EXPECT_TRUE(CheckKeyPassword(keys_[1], today, ui, x));
        EXPECT_EQ(ui.passwordCaptions, std::vector<std::string>{"Public Key Password"});
        EXPECT_EQ(ui.progressLog.back().caption, "Verifying Public Key Password");
        // The progress line names the key size in bits.
        EXPECT_EQ(ui.progressLog.back().line, "1024-bit Key");
        EXPECT_TRUE(ui.messages.empty());
    }
    // A change of case and a dropped last character are each rejected with exactly one message.
    for (const char* wrong : {"SECRET PASSWORD", "Secret passwor"}) {
        testing::RecordingInteraction ui;
        ui.queuePassword(wrong);
        SecretNumber x;
        EXPECT_FALSE(CheckKeyPassword(keys_[1], today, ui, x));
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"Public key password is incorrect."});
    }
    // An expired key asks first; No ends before the password prompt.
    KeyRecord expired = keys_[2];
    // Expiry falls one day before today, so the key counts as expired.
    expired.setExpiry({2029, 12, 31});
    testing::RecordingInteraction ui;
    // The queued No answers the expiry warning, and the check ends before any password is asked
    // for.
    ui.replies.push_back(Reply::No);
    SecretNumber x;
    EXPECT_FALSE(CheckKeyPassword(expired, today, ui, x));
    ASSERT_EQ(ui.messages.size(), 1u);
    // The text names the key id with a leading asterisk and shows the expiry date in
    // month-day-year form.
    EXPECT_EQ(ui.messages[0].text,
              "Key *33333330 expired Dec-31-2029.  Do you still\rwant to use "
              "it to sign the source document?");
    EXPECT_EQ(ui.messages[0].box, Box::Warning);
    EXPECT_TRUE(ui.passwordCaptions.empty());
}

}  // namespace
}  // namespace sarvel
