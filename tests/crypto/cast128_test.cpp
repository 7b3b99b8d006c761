/*
 * Checks the CAST-128 code behind CipherContext. It checks the eight S-boxes by checksum, and it
 * checks single blocks and the subkeys of one key against published values. It also checks the IV
 * byte order of the chaining register and compares randomized CBC runs with OpenSSL. Unlike
 * Blowfish keys, the key bytes go in as written; only the IV is translated for OpenSSL. The
 * register carries over between calls, so each pass on a context is preceded by SetChain.
 */
#include "crypto/cast128.h"

#include <gtest/gtest.h>

#include "cipher_oracles.h"
#include "crypto/cast128_sboxes.h"
#include "crypto/cipher_context.h"
#include "test_hex.h"

namespace sarvel {
namespace {

using namespace sarvel::testing;

// The span needs at least 16 bytes in key.
void SetCastKey(CipherContext& context, const std::vector<uint8_t>& key) {
    context.CastSetKey(std::span<const uint8_t, 16>(key.data(), 16));
}

TEST(Cast128, SBoxesMatchTheirPublishedChecksums) {
    const uint32_t sums[8] = {0x25345D58, 0x4C663718, 0x27FCD808, 0xD1762DF8,
                              0x4E775BA8, 0x821CFA18, 0x2E2DB268, 0x4C7D3248};
    const uint32_t firsts[8] = {0x30FB40D4, 0x1F201094, 0x8DEFC240, 0x9DB30420,
                                0x7EC90C04, 0xF6FA8F9D, 0x85E04019, 0xE216300D};
    // For each box, the xor of all its words must be zero, and the wrapping 32-bit sum and the
    // first word must match fixed values. The messages number the boxes from S1.
    for (int box = 0; box < 8; ++box) {
        uint32_t sum = 0, x = 0;
        for (uint32_t w : kCast128SBoxes[box]) {
            sum += w;
            x ^= w;
        }
        EXPECT_EQ(x, 0u) << "S" << box + 1;
        EXPECT_EQ(sum, sums[box]) << "S" << box + 1;
        EXPECT_EQ(kCast128SBoxes[box][0], firsts[box]) << "S" << box + 1;
    }
}

TEST(Cast128, PublishedBlocks) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"01 23 45 67 12 34 56 78 23 45 67 89 34 56 78 9A", "01 23 45 67 89 AB CD EF",
         "23 8B 4F E5 84 7E 44 B2"},
        {"00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "00 00 00 00 00 00 00 00",
         "13 C5 02 B3 54 D5 38 71"},
        {"FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF", "FF FF FF FF FF FF FF FF",
         "1D 0C 41 EB 2B 24 A6 9B"},
        {"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", "00 11 22 33 44 55 66 77",
         "DF 7F 1D D2 02 17 84 2A"},
        {"5A 82 7E 99 14 C3 B6 02 E8 3D 71 AF 40 96 2B D5", "FE DC BA 98 76 54 32 10",
         "0F 4E 41 0B 13 F3 C2 21"},
    };
    const uint8_t zeroIv[8] = {};
    for (const Case& c : cases) {
        CipherContext context;
        SetCastKey(context, Hex(c.key));
        // With a zero register, one block is plain CAST-128. The register is set again before
        // deciphering because encryption moved it to the ciphertext.
        context.SetChain(zeroIv);
        std::vector<uint8_t> block = Hex(c.plain);
        context.CastEncryptCbc(block.size(), block.data());
        EXPECT_EQ(ToHex(block), c.cipher) << c.key;
        context.SetChain(zeroIv);
        context.CastDecryptCbc(block.size(), block.data());
        EXPECT_EQ(ToHex(block), c.plain) << c.key;
    }
}

// Checks the 16 Km masking words and the 16 Kr rotation counts (all below 32 here) of one key. The
// messages number them from 1.
TEST(Cast128, SubkeysOfTheRfcKey) {
    const uint32_t km[16] = {0xBC173E26, 0x78A207EF, 0xECE0A7F5, 0x7CB0FB6B, 0xA5D2D636, 0xD78B9407,
                             0x56C069D3, 0x82E8240C, 0x33543749, 0x8813D5C7, 0xB9FCD732, 0x59106B36,
                             0x496AF1A9, 0x18F8DC43, 0x8D9DEF0F, 0x83EDA384};
    const uint8_t kr[16] = {21, 27, 1, 5, 3, 31, 31, 28, 16, 31, 18, 1, 29, 25, 1, 15};
    Cast128Schedule schedule;
    // The temporary vector outlives the full expression, so data() stays valid for the call.
    Cast128KeySetup(schedule, Hex("01 23 45 67 12 34 56 78 23 45 67 89 34 56 78 9A").data());
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(schedule.Km[i], km[i]) << "Km" << i + 1;
        EXPECT_EQ(schedule.Kr[i], kr[i]) << "Kr" << i + 1;
    }
}

TEST(Cast128, ChainingRegisterTakesTheStoredIvLittleEndian) {
    const auto key = Hex("01 23 45 67 12 34 56 78 23 45 67 89 34 56 78 9A");
    const std::vector<uint8_t> message =
        Hex("4E 6F 77 20 69 73 20 74 68 65 20 74 69 6D 65 20 66 6F 72 20 61 6C 6C 20");
    struct Case {
        const char* storedIv;
        const char* cipher;
    };
    const Case cases[] = {
        {"98 BA DC FE 10 32 54 76",
         "55 F7 D3 1B DC E2 27 33 47 63 65 47 F1 37 3A A7 00 5D 62 C5 02 21 01 F0"},
        {"FE DC BA 98 76 54 32 10",
         "42 12 F0 0B 2F 00 6B 12 7D 8A CE B4 A1 84 7A 26 5B 5C 36 40 A7 5E 4E C3"},
    };
    for (const Case& c : cases) {
        CipherContext context;
        SetCastKey(context, key);
        const auto iv = Hex(c.storedIv);
        // Loaded little-endian, the first case's bytes give 0xFEDCBA98 and 0x76543210, which is
        // the standard IV FEDCBA9876543210.
        context.SetChain(iv.data());
        std::vector<uint8_t> buffer = message;
        context.CastEncryptCbc(buffer.size(), buffer.data());
        EXPECT_EQ(ToHex(buffer), c.cipher) << c.storedIv;
        context.SetChain(iv.data());
        context.CastDecryptCbc(buffer.size(), buffer.data());
        EXPECT_EQ(buffer, message) << c.storedIv;
    }
}

// The reference passes the 16 key bytes straight to CAST_set_key and converts only the IV with
// StandardIv. The run uses seed 21 for 150 rounds.
TEST(Cast128, CbcMatchesOpenSslForRandomKeysLengthsAndSplits) {
    CbcCase c{
        "cast",
        16,
        false,
        [](CipherContext& ctx, const uint8_t* key) {
            ctx.CastSetKey(std::span<const uint8_t, 16>(key, 16));
        },
        [](CipherContext& ctx, size_t n, uint8_t* p) { ctx.CastEncryptCbc(n, p); },
        [](CipherContext& ctx, size_t n, uint8_t* p) { ctx.CastDecryptCbc(n, p); },
        [](const uint8_t* key, const uint8_t iv[8], uint8_t* data, size_t length, bool encrypt) {
            CAST_KEY k;
            CAST_set_key(&k, 16, key);
            auto standardIv = StandardIv(iv);
            CAST_cbc_encrypt(data, data, static_cast<long>(length), &k, standardIv.data(),
                             encrypt ? CAST_ENCRYPT : CAST_DECRYPT);
        }};
    CheckCbcAgainstReference(c, 21, 150);
}

}  // namespace
}  // namespace sarvel
