/*
 * Implements CipherContext: key set-up for Blowfish, CAST-128 and their cascade, and in-place CBC
 * encryption and decryption over whole 8-byte blocks. Both schedules live together in one Tables
 * block held through SecureBox. chain_ carries the CBC register across calls, so consecutive calls
 * continue one chain until SetChain resets it. Generic encryptCbc and decryptCbc take the byte
 * order of the halves and the block function as template parameters, while Blowfish encryption has
 * its own loop. The x86-64 BMI2 round forms are chosen once per process.
 */
#include "crypto/cipher_context.h"

#include <cstring>

#include "crypto/blowfish.h"
#include "crypto/cast128.h"
#include "crypto/sha1.h"
#include "platform/secure_memory.h"

namespace sarvel {

// CascadeSetKey fills both schedules; the single-cipher key set-ups fill only their own.
struct alignas(64) CipherContext::Tables {
    BlowfishSchedule blowfish;
    Cast128Schedule cast;
};

namespace {

// Blocks are two big-endian halves; the legacy Blowfish variant uses the buffer's own
// little-endian words.
struct BigEndianHalves {
    static uint32_t load(const uint8_t* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return __builtin_bswap32(v);
    }
    static void store(uint32_t v, uint8_t* p) {
        v = __builtin_bswap32(v);
        std::memcpy(p, &v, 4);
    }
};

struct LittleEndianHalves {
    static uint32_t load(const uint8_t* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static void store(uint32_t v, uint8_t* p) { std::memcpy(p, &v, 4); }
};

// CBC encryption: each block is xored with the register before enciphering, and the
// output becomes the register. A 1..7 byte tail is left alone.
template <typename Halves, typename Encipher>
void encryptCbc(uint32_t chain[2], size_t length, uint8_t* buffer, Encipher encipher) {
    uint32_t c0 = chain[0];
    uint32_t c1 = chain[1];
    // Runs length / 8 blocks: length 20 runs two blocks, leaves the last 4 bytes as they were, and
    // leaves the register equal to the second ciphertext block.
    for (size_t blocks = length / 8; blocks > 0; --blocks, buffer += 8) {
        uint32_t left = Halves::load(buffer) ^ c0;
        uint32_t right = Halves::load(buffer + 4) ^ c1;
        encipher(left, right);
        Halves::store(left, buffer);
        Halves::store(right, buffer + 4);
        c0 = left;
        c1 = right;
    }
    chain[0] = c0;
    chain[1] = c1;
}

// Blowfish CBC encryption with the whitening folded across blocks: r is kept without its
// final P[17], so the next block's left input is (plaintext ^ P[0] ^ P[17]) ^ r, one xor
// on the chain instead of two.
template <typename Halves, bool Bmi2>
void blowfishEncryptCbc(const BlowfishSchedule& k, uint32_t chain[2], size_t length,
                        uint8_t* buffer) {
    const uint32_t p17 = k.P[17];
    const uint32_t whitening = k.P[0] ^ p17;
    uint32_t r = chain[0] ^ p17;
    uint32_t l = chain[1];
    for (size_t blocks = length / 8; blocks > 0; --blocks, buffer += 8) {
        // Computed before r is overwritten on the next line, because it needs the previous block's
        // r.
        const uint32_t nextLeft = (Halves::load(buffer) ^ whitening) ^ r;
        r = Halves::load(buffer + 4) ^ l;
        l = nextLeft;
        BlowfishRounds<Bmi2>(k, l, r);
        // Xoring P[17] here completes the left output half that r is kept without.
        Halves::store(r ^ p17, buffer);
        Halves::store(l, buffer + 4);
    }
    chain[0] = r ^ p17;
    chain[1] = l;
}

// The encryption rounds have a faster x86-64 form for processors with BMI2.
#if defined(__x86_64__) && defined(__GNUC__)
constexpr bool kHaveBmi2Rounds = true;
using CastBmi2Layout = cast128_detail::Rotated8Bmi2;
#else
constexpr bool kHaveBmi2Rounds = false;
using CastBmi2Layout = cast128_detail::Rotated16;
#endif

bool useBmi2Rounds() {
    // Evaluated on the first call only. Where kHaveBmi2Rounds is false, the && stops before
    // CpuHasBmi2 is called.
    static const bool use = kHaveBmi2Rounds && CpuHasBmi2();
    return use;
}

// CBC decryption: deciphering does not depend on the previous block's result, so four
// blocks go through the cipher together; the register only enters the final xor.
template <typename Halves, typename Decipher, typename Decipher4>
void decryptCbc(uint32_t chain[2], size_t length, uint8_t* buffer, Decipher decipher,
                Decipher4 decipher4) {
    uint32_t c0 = chain[0];
    uint32_t c1 = chain[1];
    size_t blocks = length / 8;
    // For example, length 44 gives five blocks: one group of four here, one block in the loop
    // below, and four tail bytes left untouched.
    for (; blocks >= 4; blocks -= 4, buffer += 32) {
        uint32_t left[4], right[4], keepLeft[4], keepRight[4];
        for (int n = 0; n < 4; ++n) {
            // Ciphertext copies are kept because the buffer is overwritten with plaintext before
            // later blocks need that ciphertext as their chaining value.
            keepLeft[n] = left[n] = Halves::load(buffer + 8 * n);
            keepRight[n] = right[n] = Halves::load(buffer + 8 * n + 4);
        }
        decipher4(left, right);
        Halves::store(left[0] ^ c0, buffer);
        Halves::store(right[0] ^ c1, buffer + 4);
        // Blocks 1..3 chain to the ciphertext of the block before them in the same group; block 0
        // chains to the register.
        for (int n = 1; n < 4; ++n) {
            Halves::store(left[n] ^ keepLeft[n - 1], buffer + 8 * n);
            Halves::store(right[n] ^ keepRight[n - 1], buffer + 8 * n + 4);
        }
        // The group's last ciphertext block becomes the register for the next group or for the
        // single-block loop.
        c0 = keepLeft[3];
        c1 = keepRight[3];
    }
    for (; blocks > 0; --blocks, buffer += 8) {
        const uint32_t keepLeft = Halves::load(buffer);
        const uint32_t keepRight = Halves::load(buffer + 4);
        uint32_t left = keepLeft;
        uint32_t right = keepRight;
        decipher(left, right);
        Halves::store(left ^ c0, buffer);
        Halves::store(right ^ c1, buffer + 4);
        c0 = keepLeft;
        c1 = keepRight;
    }
    chain[0] = c0;
    chain[1] = c1;
}

}  // namespace

CipherContext::CipherContext() : tables_(MakeSecureBox<Tables>()) {}

CipherContext::~CipherContext() {
    secureZero(chain_, sizeof(chain_));
}

void CipherContext::BlowfishSetKey(std::span<const uint8_t, 20> key, bool legacy) {
    BlowfishKeySetup(tables_->blowfish, key.data(), legacy);
}

void CipherContext::CastSetKey(std::span<const uint8_t, 16> key) {
    Cast128KeySetup(tables_->cast, key.data());
}

void CipherContext::CascadeSetKey(std::span<const uint8_t, 20> key) {
    // The digest is taken from the raw 20-byte key; only its first 16 bytes key CAST-128, and it
    // is wiped afterwards.
    Sha1Digest digest = Sha1Of(key.data(), key.size());
    BlowfishSetKey(key, false);
    CastSetKey(std::span<const uint8_t, 16>(digest.data(), 16));
    secureZero(digest.data(), digest.size());
}

void CipherContext::SetChain(const uint8_t iv[8]) {
    chain_[0] = LittleEndianHalves::load(iv);
    chain_[1] = LittleEndianHalves::load(iv + 4);
}

void CipherContext::BlowfishEncryptCbc(bool legacy, size_t length, uint8_t* buffer) {
    const BlowfishSchedule& k = tables_->blowfish;
    // Four instantiations cover the two byte orders times the two round forms; decryption below
    // has no BMI2 form.
    const bool bmi2 = useBmi2Rounds();
    if (legacy) {
        bmi2 ? blowfishEncryptCbc<LittleEndianHalves, true>(k, chain_, length, buffer)
             : blowfishEncryptCbc<LittleEndianHalves, false>(k, chain_, length, buffer);
    } else {
        bmi2 ? blowfishEncryptCbc<BigEndianHalves, true>(k, chain_, length, buffer)
             : blowfishEncryptCbc<BigEndianHalves, false>(k, chain_, length, buffer);
    }
}

void CipherContext::BlowfishDecryptCbc(bool legacy, size_t length, uint8_t* buffer) {
    const BlowfishSchedule& k = tables_->blowfish;
    auto decipher = [&k](uint32_t& l, uint32_t& r) { BlowfishDecryptBlock(k, l, r); };
    auto decipher4 = [&k](uint32_t* l, uint32_t* r) { BlowfishDecrypt4(k, l, r); };
    if (legacy) {
        decryptCbc<LittleEndianHalves>(chain_, length, buffer, decipher, decipher4);
    } else {
        decryptCbc<BigEndianHalves>(chain_, length, buffer, decipher, decipher4);
    }
}

void CipherContext::CastEncryptCbc(size_t length, uint8_t* buffer) {
    const Cast128Schedule& k = tables_->cast;
    // Both branches use big-endian halves and differ only in the CAST rotation layout; off x86-64,
    // CastBmi2Layout is Rotated16 anyway.
    if (useBmi2Rounds()) {
        encryptCbc<BigEndianHalves>(chain_, length, buffer, [&k](uint32_t& l, uint32_t& r) {
            Cast128EncryptBlock<CastBmi2Layout>(k, l, r);
        });
    } else {
        encryptCbc<BigEndianHalves>(chain_, length, buffer, [&k](uint32_t& l, uint32_t& r) {
            Cast128EncryptBlock(k, l, r);
        });
    }
}

void CipherContext::CastDecryptCbc(size_t length, uint8_t* buffer) {
    const Cast128Schedule& k = tables_->cast;
    decryptCbc<BigEndianHalves>(
        chain_, length, buffer, [&k](uint32_t& l, uint32_t& r) { Cast128DecryptBlock(k, l, r); },
        [&k](uint32_t* l, uint32_t* r) { Cast128Decrypt4(k, l, r); });
}

// Cascade: Blowfish, then CAST-128 on Blowfish's output halves, under one chain.
void CipherContext::CascadeEncryptCbc(size_t length, uint8_t* buffer) {
    const BlowfishSchedule& bf = tables_->blowfish;
    const Cast128Schedule& cast = tables_->cast;
    // The cascade's output becomes the register, so one chain spans both ciphers.
    encryptCbc<BigEndianHalves>(chain_, length, buffer, [&bf, &cast](uint32_t& l, uint32_t& r) {
        BlowfishEncryptBlock(bf, l, r);
        Cast128EncryptBlock(cast, l, r);
    });
}

void CipherContext::CascadeDecryptCbc(size_t length, uint8_t* buffer) {
    const BlowfishSchedule& bf = tables_->blowfish;
    const Cast128Schedule& cast = tables_->cast;
    decryptCbc<BigEndianHalves>(
        chain_, length, buffer,
        [&bf, &cast](uint32_t& l, uint32_t& r) {
            // Undoes the cascade in reverse, CAST-128 first and then Blowfish, in both the single
            // and the four-block path.
            Cast128DecryptBlock(cast, l, r);
            BlowfishDecryptBlock(bf, l, r);
        },
        [&bf, &cast](uint32_t* l, uint32_t* r) {
            Cast128Decrypt4(cast, l, r);
            BlowfishDecrypt4(bf, l, r);
        });
}

}  // namespace sarvel
