#pragma once
// The block ciphers (Blowfish current and legacy, CAST-128, Cascade) with the container's
// CBC chaining and its chaining register. Lengths are byte counts; each operation works on
// floor(length / 8) whole blocks in place and leaves a 1..7 byte tail untouched: callers that
// encrypt pad their buffers to whole blocks first (StreamCipher::Encrypt insists on it).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/secure_memory.h"

namespace sarvel {

enum class Algorithm : uint8_t { Pc1 = 0, Cast = 1, Blowfish = 2, Cascade = 3 };

class CipherContext {
  public:
    CipherContext();
    ~CipherContext();
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;

    // Key set-ups. The Blowfish key is five words, word j the little-endian value of bytes
    // 4j..4j+3; CAST key byte 0 is x0 of its key schedule. Cascade takes the Blowfish key and
    // keys CAST-128 with the first 16 bytes of its SHA-1 digest. Only the schedules are kept.
    void BlowfishSetKey(std::span<const uint8_t, 20> key, bool legacy);
    void CastSetKey(std::span<const uint8_t, 16> key);
    void CascadeSetKey(std::span<const uint8_t, 20> key);
    // R0 = little-endian iv[0..3], R1 = little-endian iv[4..7].
    void SetChain(const uint8_t iv[8]);
    std::array<uint32_t, 2> ChainRegister() const { return {chain_[0], chain_[1]}; }

    void BlowfishEncryptCbc(bool legacy, size_t length, uint8_t* buffer);
    void BlowfishDecryptCbc(bool legacy, size_t length, uint8_t* buffer);
    void CastEncryptCbc(size_t length, uint8_t* buffer);
    void CastDecryptCbc(size_t length, uint8_t* buffer);
    void CascadeEncryptCbc(size_t length, uint8_t* buffer);
    void CascadeDecryptCbc(size_t length, uint8_t* buffer);

  private:
    struct Tables;
    SecureBox<Tables> tables_;  // P-array, S-boxes, CAST subkeys
    uint32_t chain_[2] = {0, 0};
};

}  // namespace sarvel
