/*
 * Checks Pc1State's keystream in two ways: fixed ten-byte keys against expected bytes at the start
 * and at offset 10000, and random keys against OpenSSL's RC4 over the same plaintext. Pc1Crypt,
 * Pc1Fill and Pc1NextByte all advance one shared stream position, so any interleaving of them must
 * reproduce a single continuous RC4 stream, and Pc1SetKey restarts that stream. The define lets
 * the deprecated RC4 interface be used as the reference without deprecation warnings.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include "crypto/pc1.h"

#include <gtest/gtest.h>
#include <openssl/rc4.h>

#include <algorithm>
#include <random>
#include <vector>

#include "test_hex.h"

namespace sarvel {
namespace {

using testing::Hex;
using testing::ToHex;

void SetKey(Pc1State& state, const std::vector<uint8_t>& key) {
    // The fixed-extent span reads exactly the first ten bytes, so the vector must hold at least
    // ten; every key in this file has exactly ten.
    state.Pc1SetKey(std::span<const uint8_t, 10>(key.data(), 10));
}

TEST(Pc1, KeystreamMatchesPublishedTenByteKeyVectors) {
    struct Case {
        const char* key;
        const char* first32;
        const char* at10000;
    };
    const Case cases[] = {
        {"01 02 03 04 05 06 07 08 09 0A",
         "ED E3 B0 46 43 E5 86 CC 90 7D C2 18 51 70 99 02 03 51 6B A7 8F 41 3B EB 22 3A A5 D4 D2 "
         "DF 67 11",
         "7F 59"},
        {"8B 37 64 19 10 83 32 22 77 2A",
         "AB 65 C2 6E DD B2 87 60 0D B2 FD A1 0D 1E 60 5C BB 75 90 10 C2 96 58 F2 C7 2D 93 A2 D1 "
         "6D 29 30",
         "6B 04"},
        {"E3 5A 0C 91 7F 26 B8 44 D0 1B",
         "56 7B F6 8A 14 B4 D3 2F AE 38 C6 93 67 69 99 48 A9 F2 D3 DB CC 35 F6 87 E9 75 DD C1 FB "
         "31 B5 0A",
         "46 23"},
    };
    for (const Case& c : cases) {
        Pc1State state;
        SetKey(state, Hex(c.key));
        // Two bytes past 10000 are generated so that offsets 10000 and 10001 exist for the second
        // comparison.
        std::vector<uint8_t> stream(10002);
        state.Pc1Fill(stream.size(), stream.data());
        EXPECT_EQ(ToHex(stream.data(), 32), c.first32) << c.key;
        EXPECT_EQ(ToHex(stream.data() + 10000, 2), c.at10000) << c.key;
    }
}

// Random keys against OpenSSL's RC4, with the stream consumed through a random mix of
// Pc1Crypt, Pc1Fill and Pc1NextByte calls of random (also zero) lengths.
TEST(Pc1, MixedCallsFollowOneKeystreamAsRc4Does) {
    std::mt19937 rng(5);
    for (int round = 0; round < 100; ++round) {
        std::vector<uint8_t> key(10);
        for (auto& b : key) b = static_cast<uint8_t>(rng());
        // The length is 1 to 3000 bytes, never empty, so every round compares real output.
        std::vector<uint8_t> plain(1 + rng() % 3000);
        for (auto& b : plain) b = static_cast<uint8_t>(rng());

        RC4_KEY reference;
        // The reference takes the same ten key bytes, so both streams start from identical key
        // schedules.
        RC4_set_key(&reference, 10, key.data());
        std::vector<uint8_t> expected(plain.size());
        RC4(&reference, plain.size(), plain.data(), expected.data());

        Pc1State state;
        SetKey(state, key);
        std::vector<uint8_t> ours = plain;
        size_t at = 0;
        while (at < ours.size()) {
            // rng() % 200 can be 0, so zero-length calls of each kind are exercised and must not
            // move the stream; the min clamps the last piece to what is left.
            const size_t piece = std::min<size_t>(ours.size() - at, rng() % 200);
            switch (rng() % 3) {
                case 0:
                    state.Pc1Crypt(piece, ours.data() + at);
                    break;
                case 1: {
                    std::vector<uint8_t> stream(piece);
                    state.Pc1Fill(piece, stream.data());
                    // Fill must give raw keystream bytes, so XOR-ing them by hand has to equal
                    // what Pc1Crypt does in place.
                    for (size_t n = 0; n < piece; ++n) ours[at + n] ^= stream[n];
                    break;
                }
                default:
                    // One byte per call: Pc1NextByte must continue exactly where the previous
                    // Crypt or Fill stopped.
                    for (size_t n = 0; n < piece; ++n) ours[at + n] ^= state.Pc1NextByte();
            }
            at += piece;
        }
        ASSERT_EQ(ours, expected) << "round " << round;

        // Re-keying restarts the stream, and enciphering again restores the plaintext.
        SetKey(state, key);
        state.Pc1Crypt(ours.size(), ours.data());
        ASSERT_EQ(ours, plain);
    }
}

}  // namespace
}  // namespace sarvel
