/*
 * Checks the Blowfish code behind CipherContext. It checks the start tables by checksum, and it
 * checks single blocks and key-schedule words against published values. It also checks the byte
 * order in which the chaining register takes its IV, and it compares long randomized CBC runs with
 * the OpenSSL-based references in cipher_oracles.h. Keys are written as five standard hex words,
 * and KeyFromWords turns them into the stored little-endian bytes. The boolean flag on
 * BlowfishSetKey and on the Cbc calls selects the legacy variant. A context's register carries
 * over between calls, so every pass starts with SetChain.
 */
#include "crypto/blowfish.h"

#include <gtest/gtest.h>

#include "cipher_oracles.h"
#include "crypto/blowfish_tables.h"
#include "crypto/cipher_context.h"
#include "test_hex.h"

namespace sarvel {
namespace {

using namespace sarvel::testing;

// Our key bytes for the standard key words W0..W4 (each word stored little-endian).
std::vector<uint8_t> KeyFromWords(std::string_view standardKeyHex) {
    // Hex gives each word's bytes most significant first, and SwapWords then reverses each 4-byte
    // group. For example, "01234567" becomes 67 45 23 01, which is the little-endian storage of
    // 0x01234567.
    std::vector<uint8_t> key = Hex(standardKeyHex);
    SwapWords(key.data(), key.size());
    return key;
}

void SetBlowfishKey(CipherContext& context, const std::vector<uint8_t>& key) {
    // The fixed-extent span needs at least 20 bytes in key. The flag false selects the non-legacy
    // schedule; the LegacyBlowfish tests pass true.
    context.BlowfishSetKey(std::span<const uint8_t, 20>(key.data(), 20), false);
}

TEST(Blowfish, InitialTablesMatchTheirPublishedChecksums) {
    struct Check {
        const uint32_t* words;
        size_t count;
        uint32_t sum, xorAll;
    };
    const Check checks[] = {
        {kBlowfishInitialP, 18, 0x8E4D14CC, 0xB73AD7EA},
        {kBlowfishInitialS[0], 256, 0x4B745115, 0x4EB4DB7F},
        {kBlowfishInitialS[1], 256, 0x72FF37B2, 0xC727E122},
        {kBlowfishInitialS[2], 256, 0x2AC02B91, 0x462A5D01},
        {kBlowfishInitialS[3], 256, 0xF43E3A88, 0x1779E2BC},
    };
    for (const Check& c : checks) {
        // Both the sum and the xor are kept in uint32_t, so the sum wraps modulo 2^32. A single
        // changed word shifts both values.
        uint32_t sum = 0, x = 0;
        for (size_t n = 0; n < c.count; ++n) {
            sum += c.words[n];
            x ^= c.words[n];
        }
        EXPECT_EQ(sum, c.sum);
        EXPECT_EQ(x, c.xorAll);
    }
}

// With a zero register the chaining is transparent, so one block is plain ECB.
TEST(Blowfish, PublishedBlocksWithTwentyByteKeys) {
    struct Case {
        const char* keyWords;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"00000000 00000000 00000000 00000000 00000000", "00 00 00 00 00 00 00 00",
         "4E F9 97 45 61 98 DD 78"},
        {"FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF", "FF FF FF FF FF FF FF FF",
         "51 86 6F D5 B8 5E CB 8A"},
        {"F0E1D2C3 B4A59687 78695A4B 3C2D1E0F 00112233", "FE DC BA 98 76 54 32 10",
         "10 85 1C 0E 38 58 DA 9F"},
        {"00010203 04050607 08090A0B 0C0D0E0F 10111213", "00 11 22 33 44 55 66 77",
         "A4 46 37 31 C3 21 B3 B0"},
        {"9E3779B9 7F4A7C15 F39CC060 5CEDC834 1082276B", "01 23 45 67 89 AB CD EF",
         "4B 22 06 F5 98 67 C3 79"},
    };
    const uint8_t zeroIv[8] = {};
    for (const Case& c : cases) {
        CipherContext context;
        SetBlowfishKey(context, KeyFromWords(c.keyWords));
        context.SetChain(zeroIv);
        std::vector<uint8_t> block = Hex(c.plain);
        context.BlowfishEncryptCbc(false, block.size(), block.data());
        EXPECT_EQ(ToHex(block), c.cipher) << c.keyWords;
        // Encryption left the register at the ciphertext block. Without this reset, the xor after
        // deciphering would use that block instead of zero.
        context.SetChain(zeroIv);
        context.BlowfishDecryptCbc(false, block.size(), block.data());
        EXPECT_EQ(ToHex(block), c.plain) << c.keyWords;
    }
}

// BlowfishKeySetup runs on a bare BlowfishSchedule, without a CipherContext. It checks all 18 P
// words, the first four S0 words and the final S3 word.
TEST(Blowfish, KeyScheduleIntermediateValues) {
    struct Case {
        const char* keyWords;
        uint32_t p[18];
        uint32_t s0[4];
        uint32_t s3Last;
    };
    const Case cases[] = {
        {"00000000 00000000 00000000 00000000 00000000",
         {0x706D9FCC, 0x1792D23A, 0x2DB9D714, 0x966E1439, 0xAC21A76D, 0x8324E988, 0xAC0DC9DD,
          0x2C38F6B3, 0x70619520, 0xFA23ECBE, 0x17B2F676, 0xEBA13A04, 0x8B949E61, 0x7A147CAF,
          0x56CCC6B6, 0x4461B24D, 0x7361E6A1, 0x196A7C43},
         {0xBC29E0A1, 0xCC73A6D2, 0x7B255A38, 0x16E42BB5},
         0x265939B0},
        {"F0E1D2C3 B4A59687 78695A4B 3C2D1E0F 00112233",
         {0x4CAF4303, 0xBDA9E953, 0x8BC11ACF, 0xF1DA149A, 0x0B9277F4, 0xD8609C2D, 0x7D99AC87,
          0x06F4D36C, 0x1664C834, 0x7F0C3912, 0x9E968267, 0xE4EE4F46, 0x89807ACB, 0x8894B373,
          0x2738E667, 0x17C35C38, 0x7A55BBDC, 0x25979209},
         {0xC1C239D5, 0x62AAF819, 0x2AB88F10, 0xF135BD5E},
         0x75FB69B3},
    };
    for (const Case& c : cases) {
        BlowfishSchedule schedule;
        // The key vector is a temporary, but it lives until the end of the full expression. The
        // pointer from data() therefore stays valid for the call.
        BlowfishKeySetup(schedule, KeyFromWords(c.keyWords).data(), false);
        for (int i = 0; i < 18; ++i) EXPECT_EQ(schedule.P[i], c.p[i]) << c.keyWords << " P" << i;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(schedule.S[0][i], c.s0[i]) << c.keyWords;
        EXPECT_EQ(schedule.S[3][255], c.s3Last) << c.keyWords;
    }
}

// The published CBC message, and the same with each half of the IV reversed: stored bytes
// act on the first block as the standard IV with both halves byte-reversed.
TEST(Blowfish, ChainingRegisterTakesTheStoredIvLittleEndian) {
    const auto key = KeyFromWords("01234567 89ABCDEF F0E1D2C3 B4A59687 0F1E2D3C");
    const std::vector<uint8_t> message =
        Hex("4E 6F 77 20 69 73 20 74 68 65 20 74 69 6D 65 20 66 6F 72 20 61 6C 6C 20");
    struct Case {
        const char* storedIv;
        const char* cipher;
    };
    const Case cases[] = {
        {"98 BA DC FE 10 32 54 76",
         "4C 7A 49 C0 7F 19 DE 65 F7 42 B7 35 D8 69 8B 36 19 89 36 FB C5 BC 34 64"},
        {"FE DC BA 98 76 54 32 10",
         "6D 24 94 AC 6F DF 7B 25 EF 7E 81 93 CE 72 3B 66 A2 04 B3 FF 1F 81 26 9E"},
    };
    for (const Case& c : cases) {
        CipherContext context;
        SetBlowfishKey(context, key);
        // The first case's bytes load little-endian as 0xFEDCBA98 and 0x76543210, which is the
        // standard IV FEDCBA9876543210. The second case's bytes give the words 0x98BADCFE and
        // 0x10325476.
        const auto iv = Hex(c.storedIv);
        context.SetChain(iv.data());
        std::vector<uint8_t> buffer = message;
        context.BlowfishEncryptCbc(false, buffer.size(), buffer.data());
        EXPECT_EQ(ToHex(buffer), c.cipher) << c.storedIv;
        context.SetChain(iv.data());
        context.BlowfishDecryptCbc(false, buffer.size(), buffer.data());
        EXPECT_EQ(buffer, message) << c.storedIv;
    }
}

// The key is 20 bytes with big-endian halves. The reference swaps the key words for BF_set_key and
// swaps each IV half for BF_cbc_encrypt.
TEST(Blowfish, CbcMatchesOpenSslForRandomKeysLengthsAndSplits) {
    CbcCase c{
        "blowfish",
        20,
        false,
        [](CipherContext& ctx, const uint8_t* key) {
            ctx.BlowfishSetKey(std::span<const uint8_t, 20>(key, 20), false);
        },
        [](CipherContext& ctx, size_t n, uint8_t* p) { ctx.BlowfishEncryptCbc(false, n, p); },
        [](CipherContext& ctx, size_t n, uint8_t* p) { ctx.BlowfishDecryptCbc(false, n, p); },
        [](const uint8_t* key, const uint8_t iv[8], uint8_t* data, size_t length, bool encrypt) {
            const BF_KEY k = OpenSslBlowfishKey(key);
            auto standardIv = StandardIv(iv);
            BF_cbc_encrypt(data, data, static_cast<long>(length), &k, standardIv.data(),
                           encrypt ? BF_ENCRYPT : BF_DECRYPT);
        }};
    // Every tenth round is 8192 to 8199 bytes long, and the other rounds are under 400 bytes.
    CheckCbcAgainstReference(c, 11, 150);
}

TEST(LegacyBlowfish, StartTablesComeFromTheCongruentialSequence) {
    BlowfishSchedule schedule;
    BlowfishLegacyInitialTables(schedule);
    // The sequence x = x * 134775813 + 1 starts from 0xFFFFFFFF. So P[0] is 0xFFFFFFFF * 134775813
    // + 1 modulo 2^32, which is 0xF7F77BFC.
    EXPECT_EQ(schedule.P[0], 0xF7F77BFCu);
    EXPECT_EQ(schedule.P[1], 0x33A35BEDu);
    // S0[0] follows P[17] in the same sequence.
    EXPECT_EQ(schedule.S[0][0], schedule.P[17] * 134775813u + 1u);
    // One run fills all the tables, so S1 continues from the last word of S0.
    EXPECT_EQ(schedule.S[1][0], schedule.S[0][255] * 134775813u + 1u);
}

// The legacy schedule is rebuilt with OpenSSL's block function, and its chaining runs on
// the buffer's own little-endian words, so the IV bytes are used in their stored order.
TEST(LegacyBlowfish, CbcMatchesAReferenceOnLittleEndianHalves) {
    // littleEndianHalves is true: the legacy chaining reads each half as a little-endian word, so
    // the final register is expected in that form.
    CbcCase c{
        "legacy blowfish",
        20,
        true,
        [](CipherContext& ctx, const uint8_t* key) {
            ctx.BlowfishSetKey(std::span<const uint8_t, 20>(key, 20), true);
        },
        [](CipherContext& ctx, size_t n, uint8_t* p) { ctx.BlowfishEncryptCbc(true, n, p); },
        [](CipherContext& ctx, size_t n, uint8_t* p) { ctx.BlowfishDecryptCbc(true, n, p); },
        [](const uint8_t* key, const uint8_t iv[8], uint8_t* data, size_t length, bool encrypt) {
            const BF_KEY k = OpenSslLegacyBlowfishKey(key);
            // Copies the halves through BF_LONG so that the OpenSSL block calls get their own word
            // type.
            auto block = [&k](uint32_t w[2], bool enc) {
                BF_LONG b[2] = {w[0], w[1]};
                enc ? BF_encrypt(b, &k) : BF_decrypt(b, &k);
                w[0] = b[0];
                w[1] = b[1];
            };
            ReferenceCbc(block, encrypt, true, iv, data, length);
        }};
    CheckCbcAgainstReference(c, 12, 60);

    // With the same key words the two variants disagree (different start tables).
    CipherContext current, legacy;
    // Both contexts get the same key bytes, zero IV and zero block, so only the variant flag
    // differs.
    std::array<uint8_t, 20> sevens;
    sevens.fill(7);
    current.BlowfishSetKey(sevens, false);
    legacy.BlowfishSetKey(sevens, true);
    const uint8_t iv[8] = {};
    uint8_t a[8] = {}, b[8] = {};
    current.SetChain(iv);
    legacy.SetChain(iv);
    current.BlowfishEncryptCbc(false, 8, a);
    legacy.BlowfishEncryptCbc(true, 8, b);
    EXPECT_NE(ToHex(a, 8), ToHex(b, 8));
}

}  // namespace
}  // namespace sarvel
