#pragma once
// The block ciphers (Blowfish current and legacy, CAST-128, Cascade) with the container's
// CBC chaining and its chaining register. Lengths are byte counts; each operation works on
// floor(length / 8) whole blocks in place and leaves a 1..7 byte tail untouched.

#include <array>
#include <cstddef>
#include <cstdint>

namespace sarvel {

enum class Algorithm : uint8_t { Pc1 = 0, Cast = 1, Blowfish = 2, Cascade = 3 };

class CipherContext {
  public:
    // Key bytes: BlowfishKey word j is the little-endian value of bytes 4j..4j+3; CastKey
    // byte 0 is x0 of the key schedule. Together they form the 36-byte Cascade key block.
    std::array<uint8_t, 20> BlowfishKey{};
    std::array<uint8_t, 16> CastKey{};

    CipherContext();
    ~CipherContext();
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;

    void BlowfishSetKey(bool legacy);
    void CastSetKey();
    void CascadeSetKey();
    // R0 = little-endian iv[0..3], R1 = little-endian iv[4..7].
    void SetChain(const uint8_t iv[8]);

    void BlowfishEncryptCbc(bool legacy, size_t length, uint8_t* buffer);
    void BlowfishDecryptCbc(bool legacy, size_t length, uint8_t* buffer);
    void CastEncryptCbc(size_t length, uint8_t* buffer);
    void CastDecryptCbc(size_t length, uint8_t* buffer);
    void CascadeEncryptCbc(size_t length, uint8_t* buffer);
    void CascadeDecryptCbc(size_t length, uint8_t* buffer);

    uint32_t ChainRegister[2] = {0, 0};

  private:
    struct Tables;
    Tables* tables_;  // P-array, S-boxes, CAST subkeys (owned)
};

}  // namespace sarvel
