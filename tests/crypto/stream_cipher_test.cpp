/*
 * Checks the stream cipher layer against independent references from OpenSSL and cipher_oracles.h.
 * DerivePasswordKey must hash the password, with ASCII letters upper-cased unless case-sensitive,
 * followed by the salt. KeyCheck must equal each algorithm's verifier computed from the same
 * digest and check IV. Session-key streams must equal RC4 or CBC output, survive being split
 * across Encrypt calls, and decrypt back after StartStream with the same IV.
 */
#include "crypto/stream_cipher.h"

#include <gtest/gtest.h>

#include <string>

#include "cipher_oracles.h"
#include "test_hex.h"

namespace sarvel {
namespace {

using namespace sarvel::testing;

// DerivePasswordKey takes the salt as a raw five-byte pointer; the same five bytes are appended to
// the expected hash input.
const uint8_t kSalt[5] = {0x11, 0x22, 0x33, 0x44, 0x55};

// Copies the reversed digest from ReversedSha1 into a Sha1Digest so it compares directly with
// DerivePasswordKey's result.
Sha1Digest DigestAreaOf(const std::string& text) {
    const auto d = ReversedSha1(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Sha1Digest out;
    std::copy(d.begin(), d.end(), out.begin());
    return out;
}

TEST(DerivePasswordKey, HashesPasswordThenSaltAndFoldsOnlyAsciiLetters) {
    const std::string salt(reinterpret_cast<const char*>(kSalt), 5);
    struct Case {
        std::string password;
        bool caseSensitive;
        std::string hashed;  // the password bytes that must reach the digest
    };
    // The empty password hashes the salt alone; the 150-byte one, with the salt, spans more than
    // two 64-byte SHA-1 blocks, so folding must cover every byte.
    const Case cases[] = {
        {"Secret pass 1", true, "Secret pass 1"},
        {"Secret pass 1", false, "SECRET PASS 1"},
        {"", false, ""},
        // Bytes above 127 (here Latin-1 and UTF-8 letters) and '{', '`' pass unchanged.
        {"\xE9t\xC3\xA9{`z", false, "\xE9T\xC3\xA9{`Z"},
        {std::string(150, 'q'), false, std::string(150, 'Q')},
    };
    for (const Case& c : cases) {
        // The expected input is the folded password and then the salt; the other order would give
        // a different digest.
        EXPECT_EQ(DerivePasswordKey(c.password, c.caseSensitive, kSalt),
                  DigestAreaOf(c.hashed + salt))
            << c.password;
    }
    // Without case sensitivity both spellings must give one key; with it they must give two.
    EXPECT_EQ(DerivePasswordKey("abc", false, kSalt), DerivePasswordKey("ABC", false, kSalt));
    EXPECT_NE(DerivePasswordKey("abc", true, kSalt), DerivePasswordKey("ABC", true, kSalt));
}

// The verifier of each algorithm against OpenSSL, from a password digest. For Blowfish the
// key words are the digest's chaining words H0..H4, i.e. the standard digest bytes are the
// standard Blowfish key as they stand.
uint16_t ReferenceKeyCheck(Algorithm algorithm, bool legacy, const Sha1Digest& d,
                           const uint8_t checkIv[8]) {
    // reverse_copy restores the standard digest order, which the current Blowfish reference uses
    // as its 20-byte key.
    uint8_t standardDigest[20];
    std::reverse_copy(d.begin(), d.end(), standardDigest);
    uint8_t ourBlowfishKey[20];
    std::memcpy(ourBlowfishKey, standardDigest, 20);
    // ourBlowfishKey is the standard digest after SwapWords over all 20 bytes, the form that the
    // legacy Blowfish key and the cascade oracle are built from.
    SwapWords(ourBlowfishKey, 20);
    uint8_t block[8] = {};
    switch (algorithm) {
        case Algorithm::Pc1: {
            uint8_t key[10];
            std::memcpy(key, checkIv, 5);
            // The PC1 key is 10 bytes: the five check-IV bytes, then the first five digest-area
            // bytes.
            std::memcpy(key + 5, d.data(), 5);
            RC4_KEY rc4;
            RC4_set_key(&rc4, 10, key);
            std::vector<uint8_t> zeros(10002, 0), stream(10002);
            RC4(&rc4, zeros.size(), zeros.data(), stream.data());
            // Keystream bytes 10000 and 10001 are read little-endian, e.g. 0x34 then 0x12 gives
            // 0x1234; the zeros are 10002 bytes long only to reach them.
            return static_cast<uint16_t>(stream[10000] + 256 * stream[10001]);
        }
        case Algorithm::Cast: {
            CAST_KEY k;
            // CAST uses the first 16 digest-area bytes as they stand.
            CAST_set_key(&k, 16, d.data());
            auto iv = StandardIv(checkIv);
            // CAST_cbc_encrypt overwrites the IV it is given, so it gets the local iv from
            // StandardIv and checkIv stays unchanged.
            CAST_cbc_encrypt(block, block, 8, &k, iv.data(), CAST_ENCRYPT);
            break;
        }
        case Algorithm::Blowfish:
            // The legacy key is checked through ReferenceCbc around single-block BF_encrypt, the
            // current one through OpenSSL's own CBC with the standard digest as key.
            if (legacy) {
                const BF_KEY k = OpenSslLegacyBlowfishKey(ourBlowfishKey);
                ReferenceCbc(
                    [&k](uint32_t w[2], bool) {
                        BF_LONG b[2] = {w[0], w[1]};
                        BF_encrypt(b, &k);
                        w[0] = b[0];
                        w[1] = b[1];
                    },
                    true, true, checkIv, block, 8);
            } else {
                BF_KEY k;
                BF_set_key(&k, 20, standardDigest);
                auto iv = StandardIv(checkIv);
                BF_cbc_encrypt(block, block, 8, &k, iv.data(), BF_ENCRYPT);
            }
            break;
        case Algorithm::Cascade:
            // The cascade oracle takes the same SwapWords-ordered key as legacy Blowfish.
            ReferenceCbc(CascadeOracle(ourBlowfishKey), true, false, checkIv, block, 8);
            break;
    }
    // For the block ciphers the check is bytes 6 and 7 of the enciphered zero block, big-endian:
    // 0xAB then 0xCD gives 0xABCD.
    return static_cast<uint16_t>(block[6] * 256 + block[7]);
}

TEST(StreamCipher, KeyCheckMatchesReferencesForEveryAlgorithm) {
    std::mt19937 rng(17);
    struct Variant {
        Algorithm algorithm;
        bool legacy;
    };
    const Variant variants[] = {{Algorithm::Pc1, false},
                                {Algorithm::Cast, false},
                                {Algorithm::Blowfish, false},
                                {Algorithm::Blowfish, true},
                                {Algorithm::Cascade, false}};
    // Eight random passwords per variant, each with a fresh check IV; Blowfish is checked with
    // both key forms.
    for (const Variant& v : variants) {
        for (int round = 0; round < 8; ++round) {
            const std::string password = "pw" + std::to_string(rng());
            // caseSensitive is true, so the password reaches the digest unchanged.
            const Sha1Digest d = DerivePasswordKey(password, true, kSalt);
            const auto checkIv = RandomBytes(rng, 8);
            StreamCipher cipher;
            cipher.SetPasswordKey(v.algorithm, d, v.legacy);
            EXPECT_EQ(cipher.KeyCheck(checkIv.data()),
                      ReferenceKeyCheck(v.algorithm, v.legacy, d, checkIv.data()))
                << static_cast<int>(v.algorithm) << (v.legacy ? " legacy" : "");
        }
    }
}

// Streams under a session key against references: each StartStream begins a fresh chain
// (or a fresh PC1 key with the IV as its public half, nothing discarded), and a stream
// enciphered in several calls continues where it left off.
TEST(StreamCipher, SessionKeyStreamsMatchReferences) {
    std::mt19937 rng(23);
    for (Algorithm algorithm :
         {Algorithm::Pc1, Algorithm::Cast, Algorithm::Blowfish, Algorithm::Cascade}) {
        // The reference keys show how the session is used: PC1 takes its first five bytes after
        // the IV's five, CAST its first 16.
        const auto session = RandomBytes(rng, 20);
        StreamCipher cipher;
        cipher.SetSessionKey(algorithm, session.data());
        for (int stream = 0; stream < 3; ++stream) {
            const auto iv = RandomBytes(rng, 8);
            // The plaintext is a whole number of 8-byte blocks, 8 to 800 bytes, because the CBC
            // references work on full blocks only.
            const auto plain = RandomBytes(rng, 8 * (1 + rng() % 100));
            std::vector<uint8_t> expected = plain;
            switch (algorithm) {
                case Algorithm::Pc1: {
                    uint8_t key[10];
                    std::memcpy(key, iv.data(), 5);
                    std::memcpy(key + 5, session.data(), 5);
                    RC4_KEY rc4;
                    RC4_set_key(&rc4, 10, key);
                    // RC4 XORs the keystream into the plaintext in place, from the first keystream
                    // byte.
                    RC4(&rc4, expected.size(), expected.data(), expected.data());
                    break;
                }
                case Algorithm::Cast: {
                    CAST_KEY k;
                    CAST_set_key(&k, 16, session.data());
                    auto standardIv = StandardIv(iv.data());
                    CAST_cbc_encrypt(expected.data(), expected.data(),
                                     static_cast<long>(expected.size()), &k, standardIv.data(),
                                     CAST_ENCRYPT);
                    break;
                }
                case Algorithm::Blowfish: {
                    const BF_KEY k = OpenSslBlowfishKey(session.data());
                    auto standardIv = StandardIv(iv.data());
                    BF_cbc_encrypt(expected.data(), expected.data(),
                                   static_cast<long>(expected.size()), &k, standardIv.data(),
                                   BF_ENCRYPT);
                    break;
                }
                case Algorithm::Cascade:
                    ReferenceCbc(CascadeOracle(session.data()), true, false, iv.data(),
                                 expected.data(), expected.size());
                    break;
            }
            std::vector<uint8_t> buffer = plain;
            cipher.StartStream(iv.data());
            // first is a multiple of 8 from 0 up to the full length, e.g. 0, 8, …, 40 for 40
            // bytes, so either call may be empty and the split always falls on a block boundary;
            // the second call must continue the chain or keystream from where the first stopped.
            const size_t first = 8 * (rng() % (buffer.size() / 8 + 1));
            cipher.Encrypt(buffer.data(), first);
            cipher.Encrypt(buffer.data() + first, buffer.size() - first);
            ASSERT_EQ(buffer, expected) << static_cast<int>(algorithm);

            // StartStream with the same IV resets the chain or the PC1 key, so Decrypt starts from
            // the state Encrypt started from.
            cipher.StartStream(iv.data());
            cipher.Decrypt(buffer.data(), buffer.size());
            ASSERT_EQ(buffer, plain) << static_cast<int>(algorithm);
        }
    }
}

}  // namespace
}  // namespace sarvel
