#include "crypto/pc1.h"

#include "platform/secure_memory.h"

namespace sarvel {

Pc1State::~Pc1State() {
    secureZero(Pc1Key.data(), Pc1Key.size());
    secureZero(s_, sizeof(s_));
    i_ = 0;
    j_ = 0;
}

void Pc1State::Pc1SetKey() {
    for (int n = 0; n < 256; ++n) s_[n] = static_cast<uint8_t>(n);
    uint8_t j = 0;
    for (int n = 0; n < 256; ++n) {
        const uint8_t sn = s_[n];
        j = static_cast<uint8_t>(j + sn + Pc1Key[n % 10]);
        s_[n] = s_[j];
        s_[j] = sn;
    }
    i_ = 0;
    j_ = 0;
}

uint8_t Pc1State::Pc1NextByte() {
    i_ = static_cast<uint8_t>(i_ + 1);
    const uint8_t si = s_[i_];
    j_ = static_cast<uint8_t>(j_ + si);
    const uint8_t sj = s_[j_];
    s_[i_] = sj;
    s_[j_] = si;
    return s_[static_cast<uint8_t>(si + sj)];
}

// The loops keep the indexes and the permutation in locals so the compiler can hold them in
// registers; the state is written back once per call.
void Pc1State::Pc1Crypt(size_t length, uint8_t* buffer) {
    uint8_t* s = s_;
    uint8_t i = i_;
    uint8_t j = j_;
    for (size_t n = 0; n < length; ++n) {
        i = static_cast<uint8_t>(i + 1);
        const uint8_t si = s[i];
        j = static_cast<uint8_t>(j + si);
        const uint8_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        buffer[n] ^= s[static_cast<uint8_t>(si + sj)];
    }
    i_ = i;
    j_ = j;
}

void Pc1State::Pc1Fill(size_t length, uint8_t* buffer) {
    uint8_t* s = s_;
    uint8_t i = i_;
    uint8_t j = j_;
    for (size_t n = 0; n < length; ++n) {
        i = static_cast<uint8_t>(i + 1);
        const uint8_t si = s[i];
        j = static_cast<uint8_t>(j + si);
        const uint8_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        buffer[n] = s[static_cast<uint8_t>(si + sj)];
    }
    i_ = i;
    j_ = j;
}

}  // namespace sarvel
