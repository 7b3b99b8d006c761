/*
 * Checks the SHA-1 implementation against published vectors and against OpenSSL, remembering that
 * its digest area holds the standard digest with the bytes reversed. The one-shot Sha1Of, a reused
 * Init/Update/Final context, arbitrary splits of input across Update calls, both block-compression
 * paths and a length field past 32 bits are each compared. Every OpenSSL result is reversed before
 * the comparison. OPENSSL_SUPPRESS_DEPRECATED lets the low-level SHA1_Init, SHA1_Transform and
 * SHA_CTX fields be used without deprecation warnings.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include "crypto/sha1.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "crypto/sha1_compress.h"
#include "test_hex.h"

namespace sarvel {
namespace {

using testing::Hex;
using testing::ToHex;

// The digest area holds the standard digest back to front.
std::string Reversed(std::string_view standardHex) {
    // Hex skips the spaces, so either hex style is accepted. Reversing turns a standard digest
    // such as a9 99 … 9d into the 9D … A9 order of the digest area. ToHex then gives the same
    // spaced upper-case form that ToHex(Sha1Digest) produces.
    std::vector<uint8_t> bytes = Hex(standardHex);
    std::reverse(bytes.begin(), bytes.end());
    return ToHex(bytes);
}

// Keeps only the low byte of each mt19937 output; with the fixed seeds every run draws the same
// messages.
std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

TEST(Sha1, PublishedVectorsLandReversedInTheDigestArea) {
    struct Case {
        std::string message;
        const char* standard;
    };
    // 55 is the longest tail for which the 0x80 byte and the 8-byte length still fit in one block
    // (55 + 1 + 8 = 64), so 56 forces an extra padding block. 64 and 65 end on a block boundary
    // and just past it, and the million bytes run through many full blocks.
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        // The final block holds 55, 56, 63, 64 and 65 message bytes.
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) {
        const Sha1Digest d =
            Sha1Of(reinterpret_cast<const uint8_t*>(c.message.data()), c.message.size());
        // The failing case is named by its length, because printing the message itself could mean
        // a million bytes.
        EXPECT_EQ(ToHex(d), Reversed(c.standard)) << "length " << c.message.size();
    }
    const std::string abc = "abc";
    // The reversed digest is spelled out literally, so this expectation does not rest only on
    // Reversed and ToHex agreeing with each other.
    EXPECT_EQ(ToHex(Sha1Of(reinterpret_cast<const uint8_t*>(abc.data()), 3)),
              "9D D8 D0 9C 6C C2 50 78 71 25 3E BA 6A 81 06 47 36 3E 99 A9");
}

TEST(Sha1, InitClearsAnEarlierDigestAndContextIsReusable) {
    Sha1Context context;
    // Only three bytes are non-zero, but all 100 are hashed, which leaves a non-zero digest and
    // length behind for Init to clear.
    const uint8_t junk[100] = {1, 2, 3};
    Sha1Init(context);
    Sha1Update(context, junk, sizeof(junk));
    Sha1Final(context);
    // If Init kept the earlier length or chaining state, the second digest would differ from the
    // plain "abc" vector checked below.
    Sha1Init(context);
    EXPECT_EQ(context.digest, Sha1Digest{});
    Sha1Update(context, reinterpret_cast<const uint8_t*>("abc"), 3);
    Sha1Final(context);
    EXPECT_EQ(ToHex(context.digest), Reversed("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

// Random messages fed in random pieces (including empty ones) against OpenSSL.
TEST(Sha1, AnySplitOfUpdatesMatchesOpenSsl) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        // The first 100 rounds keep messages under 300 bytes, where block and padding boundaries
        // lie close together; the later rounds reach up to 20000 bytes to cover long runs of full
        // blocks.
        const size_t length = rng() % (round < 100 ? 300 : 20000);
        const std::vector<uint8_t> message = RandomBytes(rng, length);
        Sha1Context context;
        Sha1Init(context);
        size_t at = 0;
        while (at < length) {
            // rng() % 150 can be 0, so empty updates occur, and pieces of up to 149 bytes cut
            // across 64-byte blocks at every offset; min keeps the last piece inside the message.
            const size_t piece = std::min<size_t>(length - at, rng() % 150);
            Sha1Update(context, message.data() + at, piece);
            at += piece;
        }
        Sha1Final(context);

        uint8_t expected[SHA_DIGEST_LENGTH];
        SHA1(message.data(), message.size(), expected);
        // OpenSSL writes the standard byte order, so it is reversed to match the digest area.
        std::reverse(expected, expected + SHA_DIGEST_LENGTH);
        // ASSERT stops the test at the first mismatching length, instead of logging up to 200
        // failures.
        ASSERT_EQ(ToHex(context.digest), ToHex(expected, sizeof(expected))) << "length " << length;
    }
}

// Both compression paths against OpenSSL's block transform from random chaining values.
TEST(Sha1, BothCompressionPathsMatchTheReferenceTransform) {
    // The portable path is always checked; the SHA-extensions path is added only when
    // ShaExtensionsAvailable reports support, so elsewhere only one path is compared.
    std::vector<std::pair<const char*, sha1_detail::CompressFn>> paths = {
        {"portable", &sha1_detail::CompressPortable}};
    if (sha1_detail::ShaExtensionsAvailable()) {
        paths.push_back({"sha extensions", &sha1_detail::CompressShaExtensions});
    } else {
        GTEST_LOG_(INFO) << "no SHA extensions here: only the portable path is checked";
    }
    std::mt19937 rng(99);
    for (int round = 0; round < 50; ++round) {
        const size_t blocks = 1 + rng() % 9;
        const std::vector<uint8_t> data = RandomBytes(rng, 64 * blocks);
        SHA_CTX reference;
        SHA1_Init(&reference);
        // Replacing the chaining words after SHA1_Init makes the transform start from random
        // state, so each compression path must take its start from h rather than from the standard
        // initial values.
        reference.h0 = rng();
        reference.h1 = rng();
        reference.h2 = rng();
        reference.h3 = rng();
        reference.h4 = rng();
        // The start is saved because SHA1_Transform updates reference in place; every path then
        // starts from its own copy in h.
        const uint32_t start[5] = {reference.h0, reference.h1, reference.h2, reference.h3,
                                   reference.h4};
        for (size_t b = 0; b < blocks; ++b) SHA1_Transform(&reference, data.data() + 64 * b);
        for (const auto& [name, compress] : paths) {
            uint32_t h[5] = {start[0], start[1], start[2], start[3], start[4]};
            // One call covers all blocks, while the reference runs one SHA1_Transform per block,
            // so the path must carry the state from block to block itself.
            compress(h, data.data(), blocks);
            EXPECT_EQ(h[0], reference.h0) << name;
            EXPECT_EQ(h[1], reference.h1) << name;
            EXPECT_EQ(h[2], reference.h2) << name;
            EXPECT_EQ(h[3], reference.h3) << name;
            EXPECT_EQ(h[4], reference.h4) << name;
        }
    }
}

// Hashing 4 GiB is too slow for a test, so both contexts are told they have already hashed
// 2^32 bytes more than they have. The final block must then carry a bit length whose high
// word is non-zero, exactly as OpenSSL forms it; a 32-bit byte count would drop it.
TEST(Sha1, LengthBeyondFourGibibytesReachesThePadding) {
    std::mt19937 rng(7);
    // head 0, 64 and 128 put the added 2^32 bytes after zero, one or two whole blocks; tails of
    // 55, 56 and 63 bytes end where the padding fits in the last block or spills into another.
    for (size_t head : {0u, 64u, 128u}) {
        for (size_t tail : {0u, 5u, 55u, 56u, 63u}) {
            const std::vector<uint8_t> a = RandomBytes(rng, head);
            const std::vector<uint8_t> b = RandomBytes(rng, tail);
            Sha1Context ours;
            Sha1Init(ours);
            Sha1Update(ours, a.data(), a.size());
            // head is always a multiple of 64, so no partial block is pending when the count jumps
            // and only the length written in the padding changes.
            ours.length += uint64_t{1} << 32;
            Sha1Update(ours, b.data(), b.size());
            Sha1Final(ours);

            SHA_CTX reference;
            SHA1_Init(&reference);
            SHA1_Update(&reference, a.data(), a.size());
            // Nh holds the high 32 bits of OpenSSL's bit count, so adding 8 there adds 8 × 2^32
            // bits.
            reference.Nh += 8;  // 2^32 bytes are 2^35 bits
            SHA1_Update(&reference, b.data(), b.size());
            uint8_t expected[SHA_DIGEST_LENGTH];
            SHA1_Final(expected, &reference);
            std::reverse(expected, expected + SHA_DIGEST_LENGTH);
            EXPECT_EQ(ToHex(ours.digest), ToHex(expected, sizeof(expected))) << head << "+" << tail;
        }
    }
}

}  // namespace
}  // namespace sarvel
