/*
 * Turns a password or a session key into key material for one of four ciphers, then runs
 * enciphering streams with it. A caller sets the key with SetPasswordKey or SetSessionKey, may
 * compute the header verifier with KeyCheck, and then calls StartStream with each stream's 8
 * stored bytes before Encrypt or Decrypt. PC1 keeps only a 5-byte secret here and builds a fresh
 * 10-byte key in pc1_ for each stream. The other ciphers are keyed once in context_ and restart
 * only their chaining register. algorithm_ and legacy_ choose the branch in every later call.
 */
#include "crypto/stream_cipher.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/secure_memory.h"

namespace sarvel {

namespace {

// Number of PC1 output bytes thrown away before the two verifier bytes. KeyCheck discards in
// 1000-byte steps, so a value that is not a multiple of 1000 is rounded up.
constexpr size_t kPc1CheckDiscard = 10000;

}  // namespace

Sha1Digest DerivePasswordKey(std::string_view password, bool caseSensitive, const uint8_t salt[5]) {
    Sha1Context context;
    Sha1Init(context);
    // Upper-casing goes through a small scratch buffer so that no folded copy of the whole
    // password is left behind.
    uint8_t chunk[64];
    // An empty password skips the loop, and the digest then covers only the 5 salt bytes. A
    // 150-byte password is hashed in pieces of 64, 64 and 22 bytes.
    for (size_t at = 0; at < password.size(); at += sizeof(chunk)) {
        const size_t n = std::min(sizeof(chunk), password.size() - at);
        for (size_t k = 0; k < n; ++k) {
            const auto ch = static_cast<uint8_t>(password[at + k]);
            // Only ASCII letters fold: 'a' (97) becomes 'A' (65). Bytes of other scripts pass
            // unchanged.
            chunk[k] =
                (!caseSensitive && ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 32) : ch;
        }
        Sha1Update(context, chunk, n);
    }
    secureZero(chunk, sizeof(chunk));
    // The salt follows the password bytes, so the same password gives different keys under
    // different salts.
    Sha1Update(context, salt, 5);
    Sha1Final(context);
    return context.digest;
}

StreamCipher::~StreamCipher() {
    // This destructor wipes only the 5-byte PC1 secret.
    secureZero(pc1Secret_, sizeof(pc1Secret_));
}

void StreamCipher::SetPasswordKey(Algorithm algorithm, const Sha1Digest& digest, bool legacy) {
    algorithm_ = algorithm;
    // legacy_ is forced off for every other cipher, so Encrypt and Decrypt pass it only where
    // Blowfish reads it.
    legacy_ = legacy && algorithm == Algorithm::Blowfish;
    switch (algorithm) {
        case Algorithm::Pc1:
            // PC1 keeps the first 5 digest bytes. StartStream pairs them with each stream's stored
            // bytes.
            std::memcpy(pc1Secret_, digest.data(), sizeof(pc1Secret_));
            break;
        case Algorithm::Cast:
            // CAST takes the first 16 of the 20 digest bytes.
            context_.CastSetKey(std::span<const uint8_t, 16>(digest.data(), 16));
            break;
        case Algorithm::Blowfish:
        case Algorithm::Cascade: {
            // Word j of the key is chaining word Hj of the digest: the digest area holds the
            // words back to front, each little-endian.
            SecureBytes<20> key;
            for (size_t j = 0; j < 5; ++j) {
                // For j = 0, key bytes 0..3 come from digest bytes 16..19. For j = 4, key bytes
                // 16..19 come from digest bytes 0..3.
                std::memcpy(key.data() + 4 * j, digest.data() + 16 - 4 * j, 4);
            }
            if (algorithm == Algorithm::Blowfish) {
                context_.BlowfishSetKey(key.bytes, legacy_);
            } else {
                context_.CascadeSetKey(key.bytes);
            }
            break;
        }
    }
}

void StreamCipher::SetSessionKey(Algorithm algorithm, const uint8_t sessionKey[20]) {
    algorithm_ = algorithm;
    // Session keys never use the legacy Blowfish order, whatever an earlier SetPasswordKey chose.
    legacy_ = false;
    const std::span<const uint8_t, 20> key(sessionKey, 20);
    switch (algorithm) {
        case Algorithm::Pc1:
            std::memcpy(pc1Secret_, sessionKey, sizeof(pc1Secret_));
            break;
        case Algorithm::Cast:
            context_.CastSetKey(key.first<16>());
            break;
        case Algorithm::Blowfish:
            context_.BlowfishSetKey(key, false);
            break;
        case Algorithm::Cascade:
            context_.CascadeSetKey(key);
            break;
    }
}

uint16_t StreamCipher::KeyCheck(const uint8_t checkIv[8]) {
    if (algorithm_ == Algorithm::Pc1) {
        // The verifier uses the same keying as a data stream, so afterwards the PC1 state is that
        // of checkIv and not of any data stream.
        StartStream(checkIv);
        uint8_t discard[1000];
        // Ten fills of 1000 bytes reach kPc1CheckDiscard exactly.
        for (size_t n = 0; n < kPc1CheckDiscard; n += sizeof(discard)) {
            pc1_.Pc1Fill(sizeof(discard), discard);
        }
        secureZero(discard, sizeof(discard));
        const uint8_t k1 = pc1_.Pc1NextByte();
        const uint8_t k2 = pc1_.Pc1NextByte();
        // The two next bytes form the verifier low byte first: k1 = 0x34 and k2 = 0x12 give
        // 0x1234.
        return static_cast<uint16_t>(k1 + 256 * k2);
    }
    // The block ciphers encipher one zero block in CBC from checkIv and keep its last two bytes,
    // high byte first: block[6] = 0x12 and block[7] = 0x34 give 0x1234.
    uint8_t block[8] = {};
    StartStream(checkIv);
    Encrypt(block, sizeof(block));
    return static_cast<uint16_t>(block[6] * 256 + block[7]);
}

void StreamCipher::StartStream(const uint8_t iv[8]) {
    if (algorithm_ == Algorithm::Pc1) {
        SecureBytes<10> key;
        // The 10-byte PC1 key is the first 5 stored bytes followed by the 5 secret bytes. Stored
        // bytes 5..7 do not enter it.
        std::memcpy(key.data(), iv, 5);
        std::memcpy(key.data() + 5, pc1Secret_, 5);
        pc1_.Pc1SetKey(key.bytes);
    } else {
        // The block ciphers keep their key schedule and only reset the chaining register.
        context_.SetChain(iv);
    }
}

void StreamCipher::Encrypt(uint8_t* buffer, size_t length) {
    // A block cipher would leave a 1..7 byte tail in the clear.
    assert(algorithm_ == Algorithm::Pc1 || length % 8 == 0);
    switch (algorithm_) {
        case Algorithm::Pc1:
            // PC1 uses the same call in both directions, and Decrypt calls it too.
            pc1_.Pc1Crypt(length, buffer);
            break;
        case Algorithm::Cast:
            context_.CastEncryptCbc(length, buffer);
            break;
        case Algorithm::Blowfish:
            context_.BlowfishEncryptCbc(legacy_, length, buffer);
            break;
        case Algorithm::Cascade:
            context_.CascadeEncryptCbc(length, buffer);
            break;
    }
}

void StreamCipher::Decrypt(uint8_t* buffer, size_t length) {
    switch (algorithm_) {
        case Algorithm::Pc1:
            pc1_.Pc1Crypt(length, buffer);
            break;
        case Algorithm::Cast:
            context_.CastDecryptCbc(length, buffer);
            break;
        case Algorithm::Blowfish:
            context_.BlowfishDecryptCbc(legacy_, length, buffer);
            break;
        case Algorithm::Cascade:
            context_.CascadeDecryptCbc(length, buffer);
            break;
    }
}

}  // namespace sarvel
