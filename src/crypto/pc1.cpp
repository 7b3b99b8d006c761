/*
 * Keeps a 256-entry permutation and two indexes that together produce a byte keystream. Pc1SetKey
 * must run first: it rebuilds the permutation from a 10-byte key and resets both indexes.
 * Pc1NextByte, Pc1Crypt and Pc1Fill advance the same state, so their outputs continue one stream.
 */
#include "crypto/pc1.h"

#include "platform/secure_memory.h"

namespace sarvel {

Pc1State::~Pc1State() {
    secureZero(s_, sizeof(s_));
    i_ = 0;
    j_ = 0;
}

void Pc1State::Pc1SetKey(std::span<const uint8_t, 10> key) {
    for (uint32_t n = 0; n < 256; ++n) s_[n] = n;
    uint32_t j = 0;
    for (uint32_t n = 0; n < 256; ++n) {
        const uint32_t sn = s_[n];
        // The key repeats every 10 bytes, and the mask keeps j in 0..255; for example 250 + 9 + 3
        // = 262 becomes 6.
        j = (j + sn + key[n % 10]) & 0xFF;
        s_[n] = s_[j];
        s_[j] = sn;
    }
    i_ = 0;
    j_ = 0;
}

uint8_t Pc1State::Pc1NextByte() {
    const uint32_t i = (i_ + 1u) & 0xFF;
    const uint32_t si = s_[i];
    const uint32_t j = (j_ + si) & 0xFF;
    const uint32_t sj = s_[j];
    s_[i] = sj;
    s_[j] = si;
    i_ = static_cast<uint8_t>(i);
    j_ = static_cast<uint8_t>(j);
    // The output byte is the entry at the sum of the two swapped values, mod 256.
    return static_cast<uint8_t>(s_[(si + sj) & 0xFF]);
}

namespace {

// The keystream loop shared by Crypt (xor) and Fill (overwrite); the indexes live in
// registers and are written back once per call.
template <bool Xor>
void keystream(uint32_t* s, uint8_t& iState, uint8_t& jState, size_t length, uint8_t* buffer) {
    uint32_t i = iState;
    uint32_t j = jState;
    for (size_t n = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        const uint32_t si = s[i];
        j = (j + si) & 0xFF;
        const uint32_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        const auto k = static_cast<uint8_t>(s[(si + sj) & 0xFF]);
        buffer[n] = Xor ? static_cast<uint8_t>(buffer[n] ^ k) : k;
    }
    // Writing the indexes back lets a later call, or Pc1NextByte, resume the same stream.
    iState = static_cast<uint8_t>(i);
    jState = static_cast<uint8_t>(j);
}

}  // namespace

void Pc1State::Pc1Crypt(size_t length, uint8_t* buffer) {
    keystream<true>(s_, i_, j_, length, buffer);
}

void Pc1State::Pc1Fill(size_t length, uint8_t* buffer) {
    keystream<false>(s_, i_, j_, length, buffer);
}

}  // namespace sarvel
