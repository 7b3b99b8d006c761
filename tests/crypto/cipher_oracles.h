#pragma once
// Independent references for the cipher tests, built on OpenSSL's Blowfish, CAST-128 and
// RC4. They translate our conventions (little-endian key words, a chaining register loaded
// little-endian from the IV bytes) into the library's standard ones.

#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/blowfish.h>
#include <openssl/cast.h>
#include <openssl/rc4.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "crypto/cipher_context.h"

namespace sarvel::testing {

inline uint32_t LoadBe(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline uint32_t LoadLe(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline void StoreBe(uint32_t v, uint8_t* p) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
inline void StoreLe(uint32_t v, uint8_t* p) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Reverses the bytes of each 4-byte group in place.
inline void SwapWords(uint8_t* p, size_t length) {
    for (size_t n = 0; n + 4 <= length; n += 4) std::reverse(p + n, p + n + 4);
}

inline std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// Standard Blowfish keyed with our BlowfishKey: the words K0..K4 written big-endian.
inline BF_KEY OpenSslBlowfishKey(const uint8_t blowfishKey[20]) {
    uint8_t standard[20];
    std::memcpy(standard, blowfishKey, 20);
    SwapWords(standard, 20);
    BF_KEY key;
    BF_set_key(&key, 20, standard);
    return key;
}

// The legacy variant's schedule built with OpenSSL's block function: start tables from the
// congruential sequence, key words mixed in, then the usual 521 encipherments.
inline BF_KEY OpenSslLegacyBlowfishKey(const uint8_t blowfishKey[20]) {
    BF_KEY key;
    uint32_t x = 0xFFFFFFFFu;
    for (auto& word : key.P) word = x = x * 134775813u + 1u;
    for (auto& word : key.S) word = x = x * 134775813u + 1u;
    for (int i = 0; i < 18; ++i) key.P[i] ^= LoadLe(blowfishKey + 4 * (i % 5));
    BF_LONG block[2] = {0, 0};
    for (int i = 0; i < 18; i += 2) {
        BF_encrypt(block, &key);
        key.P[i] = block[0];
        key.P[i + 1] = block[1];
    }
    for (int i = 0; i < 1024; i += 2) {
        BF_encrypt(block, &key);
        key.S[i] = block[0];
        key.S[i + 1] = block[1];
    }
    return key;
}

// The standard CBC vector that our register, loaded from the stored bytes, amounts to.
inline std::array<uint8_t, 8> StandardIv(const uint8_t storedIv[8]) {
    std::array<uint8_t, 8> iv;
    std::memcpy(iv.data(), storedIv, 8);
    SwapWords(iv.data(), 8);
    return iv;
}

// A hand-written CBC loop with our register rule around any two-word block function
// (data[0] = left half). Halves are big-endian unless littleEndian; whole blocks only.
template <typename Block>
void ReferenceCbc(Block block, bool encrypt, bool littleEndian, const uint8_t storedIv[8],
                  uint8_t* data, size_t length) {
    auto load = littleEndian ? LoadLe : LoadBe;
    auto store = littleEndian ? StoreLe : StoreBe;
    uint32_t reg[2] = {LoadLe(storedIv), LoadLe(storedIv + 4)};
    for (size_t at = 0; at + 8 <= length; at += 8) {
        uint32_t in[2] = {load(data + at), load(data + at + 4)};
        uint32_t w[2] = {in[0], in[1]};
        if (encrypt) {
            w[0] ^= reg[0];
            w[1] ^= reg[1];
            block(w, true);
            reg[0] = w[0];
            reg[1] = w[1];
        } else {
            block(w, false);
            w[0] ^= reg[0];
            w[1] ^= reg[1];
            reg[0] = in[0];
            reg[1] = in[1];
        }
        store(w[0], data + at);
        store(w[1], data + at + 4);
    }
}

// The digest area (reversed standard digest) of a message, by OpenSSL.
inline std::array<uint8_t, 20> ReversedSha1(const uint8_t* data, size_t length) {
    std::array<uint8_t, 20> d;
    SHA1(data, length, d.data());
    std::reverse(d.begin(), d.end());
    return d;
}

// Cascade by OpenSSL: Blowfish under the key words, then CAST-128 under the first 16
// digest-area bytes of SHA-1 over the 20 key bytes.
struct CascadeOracle {
    BF_KEY bf;
    CAST_KEY cast;
    explicit CascadeOracle(const uint8_t blowfishKey[20]) : bf(OpenSslBlowfishKey(blowfishKey)) {
        const auto castKey = ReversedSha1(blowfishKey, 20);
        CAST_set_key(&cast, 16, castKey.data());
    }
    void operator()(uint32_t w[2], bool encrypt) const {
        BF_LONG b[2] = {w[0], w[1]};
        CAST_LONG c[2];
        if (encrypt) {
            BF_encrypt(b, &bf);
            c[0] = b[0];
            c[1] = b[1];
            CAST_encrypt(c, &cast);
            w[0] = c[0];
            w[1] = c[1];
        } else {
            c[0] = w[0];
            c[1] = w[1];
            CAST_decrypt(c, &cast);
            b[0] = c[0];
            b[1] = c[1];
            BF_decrypt(b, &bf);
            w[0] = b[0];
            w[1] = b[1];
        }
    }
};

// Calls run(offset, length) over [0, total) in random pieces that end on block boundaries
// (some empty); the last piece takes any 1..7 byte tail.
template <typename Run>
void InRandomPieces(std::mt19937& rng, size_t total, Run run) {
    size_t at = 0;
    do {
        const size_t remaining = total - at;
        size_t piece = remaining;
        if (rng() % 3 != 0) piece = std::min(remaining, 8 * size_t{rng() % 40});
        if (piece < remaining) piece -= piece % 8;
        run(at, piece);
        at += piece;
    } while (at < total);
}

// One of our chaining operations next to its reference.
struct CbcCase {
    const char* name;
    size_t keyLength;
    bool littleEndianHalves;
    std::function<void(CipherContext&, const uint8_t* key)> setKey;
    std::function<void(CipherContext&, size_t, uint8_t*)> encrypt;
    std::function<void(CipherContext&, size_t, uint8_t*)> decrypt;
    // Whole blocks only, from the stored IV bytes.
    std::function<void(const uint8_t* key, const uint8_t iv[8], uint8_t*, size_t, bool encrypt)>
        reference;
};

// Random keys, IVs and lengths (with tails), enciphered and deciphered in random pieces:
// the output must equal the reference over the whole blocks, the tail must stay as it was,
// and the register must end on the last ciphertext block (or stay at the IV).
inline void CheckCbcAgainstReference(const CbcCase& c, uint32_t seed, int rounds) {
    std::mt19937 rng(seed);
    for (int round = 0; round < rounds; ++round) {
        const auto key = RandomBytes(rng, c.keyLength);
        const auto iv = RandomBytes(rng, 8);
        const size_t length = round % 10 == 0 ? 8192 + rng() % 8 : rng() % 400;
        const size_t whole = length - length % 8;
        const auto plain = RandomBytes(rng, length);

        std::vector<uint8_t> expected = plain;
        c.reference(key.data(), iv.data(), expected.data(), whole, true);

        CipherContext context;
        c.setKey(context, key.data());
        context.SetChain(iv.data());
        std::vector<uint8_t> buffer = plain;
        InRandomPieces(rng, length,
                       [&](size_t at, size_t n) { c.encrypt(context, n, buffer.data() + at); });
        ASSERT_EQ(buffer, expected) << c.name << " round " << round << " length " << length;

        const uint8_t* last = whole ? buffer.data() + whole - 8 : iv.data();
        const bool le = c.littleEndianHalves || whole == 0;
        EXPECT_EQ(context.ChainRegister()[0], le ? LoadLe(last) : LoadBe(last)) << c.name;
        EXPECT_EQ(context.ChainRegister()[1], le ? LoadLe(last + 4) : LoadBe(last + 4)) << c.name;

        context.SetChain(iv.data());
        InRandomPieces(rng, length,
                       [&](size_t at, size_t n) { c.decrypt(context, n, buffer.data() + at); });
        ASSERT_EQ(buffer, plain) << c.name << " round " << round << " length " << length;
    }
}

}  // namespace sarvel::testing
