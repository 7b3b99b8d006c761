#pragma once
// The container's view of the ciphers: key material from a password or a session key, the
// 16-bit key verifier, and independent streams that each start from their own 8 stored bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crypto/cipher_context.h"
#include "crypto/pc1.h"
#include "crypto/sha1.h"

namespace sarvel {

// D(password + salt), with the password upper-cased ('a'..'z' only) when not case sensitive.
Sha1Digest DerivePasswordKey(std::string_view password, bool caseSensitive, const uint8_t salt[5]);

class StreamCipher {
  public:
    StreamCipher() = default;
    ~StreamCipher();
    StreamCipher(const StreamCipher&) = delete;
    StreamCipher& operator=(const StreamCipher&) = delete;

    // Key material from a password digest area (see DerivePasswordKey). Legacy selects the
    // old Blowfish word order of type-4 containers.
    void SetPasswordKey(Algorithm algorithm, const Sha1Digest& digest, bool legacy = false);
    // Key material from a 20-byte session key.
    void SetSessionKey(Algorithm algorithm, const uint8_t sessionKey[20]);

    // The verifier stored in container headers, as the 16-bit number the header holds.
    // It uses the stream state, so StartStream must follow before anything is enciphered.
    uint16_t KeyCheck(const uint8_t checkIv[8]);

    // Starts an independent stream from its 8 stored bytes (chaining register, or the public
    // half of a new PC1 key).
    void StartStream(const uint8_t iv[8]);
    // Enciphers in place, continuing the stream. For the block ciphers length must be a
    // multiple of 8 (callers pad first): nothing may stay in the clear.
    void Encrypt(uint8_t* buffer, size_t length);
    // Deciphers in place, continuing the stream. For the block ciphers a 1..7 byte tail (only
    // a damaged or hostile file has one) is left as it was.
    void Decrypt(uint8_t* buffer, size_t length);

    Algorithm algorithm() const { return algorithm_; }

  private:
    Algorithm algorithm_ = Algorithm::Pc1;
    bool legacy_ = false;
    uint8_t pc1Secret_[5] = {};
    CipherContext context_;
    Pc1State pc1_;
};

}  // namespace sarvel
