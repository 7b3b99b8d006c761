#pragma once
// PC1: the ARCFOUR keystream generator keyed with exactly 10 bytes, 5 public and 5 secret.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sarvel {

class Pc1State {
  public:
    ~Pc1State();
    // Stirs the permutation with the key: bytes 0..4 are the public half, 5..9 the secret
    // half. Only the permutation is kept.
    void Pc1SetKey(std::span<const uint8_t, 10> key);
    uint8_t Pc1NextByte();
    // XORs the next length keystream bytes into buffer.
    void Pc1Crypt(size_t length, uint8_t* buffer);
    // Overwrites buffer with the next length keystream bytes.
    void Pc1Fill(size_t length, uint8_t* buffer);

  private:
    // The permutation is held in 32-bit cells: whole-word loads and stores keep the
    // keystream loop free of partial-register and byte-merge stalls.
    uint32_t s_[256] = {};
    uint8_t i_ = 0;
    uint8_t j_ = 0;
};

}  // namespace sarvel
