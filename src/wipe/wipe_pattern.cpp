#include "wipe/wipe_pattern.h"

#include "platform/secure_memory.h"

namespace sarvel {
namespace {

// One keystream step of PC1 (the ARCFOUR construction).
inline uint8_t Step(uint32_t* s, uint32_t& i, uint32_t& j) {
    i = (i + 1) & 0xFF;
    const uint32_t si = s[i];
    j = (j + si) & 0xFF;
    const uint32_t sj = s[j];
    s[i] = sj;
    s[j] = si;
    return static_cast<uint8_t>(s[(si + sj) & 0xFF]);
}

}  // namespace

WipePattern::WipePattern(GeneralRandom& random) {
    Key key{};
    for (Lane& lane : lanes_) {
        for (auto& byte : key) byte = static_cast<uint8_t>(random.Next(256));
        SetKey(lane, key);
    }
    secureZero(key.data(), key.size());
}

WipePattern::WipePattern(const Key& first, const Key& second) {
    SetKey(lanes_[0], first);
    SetKey(lanes_[1], second);
}

WipePattern::~WipePattern() {
    secureZero(lanes_, sizeof(lanes_));
}

void WipePattern::SetKey(Lane& lane, const Key& key) {
    for (uint32_t n = 0; n < 256; ++n) lane.s[n] = n;
    uint32_t j = 0;
    for (uint32_t n = 0; n < 256; ++n) {
        const uint32_t sn = lane.s[n];
        j = (j + sn + key[n % key.size()]) & 0xFF;
        lane.s[n] = lane.s[j];
        lane.s[j] = sn;
    }
    lane.i = 0;
    lane.j = 0;
}

void WipePattern::Fill(size_t length, uint8_t* buffer) {
    uint32_t* s0 = lanes_[0].s;
    uint32_t* s1 = lanes_[1].s;
    uint32_t i0 = lanes_[0].i, j0 = lanes_[0].j;
    uint32_t i1 = lanes_[1].i, j1 = lanes_[1].j;
    const size_t second = length - length / 2;  // where the second generator's bytes start
    uint8_t* out1 = buffer + second;
    for (size_t n = 0; n < length / 2; ++n) {
        buffer[n] = Step(s0, i0, j0);
        out1[n] = Step(s1, i1, j1);
    }
    if (second != length / 2) buffer[second - 1] = Step(s0, i0, j0);
    lanes_[0].i = i0;
    lanes_[0].j = j0;
    lanes_[1].i = i1;
    lanes_[1].j = j1;
}

}  // namespace sarvel
