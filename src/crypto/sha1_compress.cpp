#include <cstring>

#include "crypto/sha1_compress.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SARVEL_SHA1_X86 1
#endif

namespace sarvel::sha1_detail {

namespace {

inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t loadBigEndian(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

void CompressPortable(uint32_t h[5], const uint8_t* data, size_t blocks) {
    uint32_t w[16];
    for (; blocks > 0; --blocks, data += 64) {
        for (int t = 0; t < 16; ++t) w[t] = loadBigEndian(data + 4 * t);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        // The schedule lives in a 16-word ring: w[t] = rotl(w[t-3] ^ w[t-8] ^ w[t-14] ^ w[t-16], 1).
        auto schedule = [&w](int t) {
            uint32_t& slot = w[t & 15];
            slot = rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ slot, 1);
            return slot;
        };
        auto step = [&](uint32_t f, uint32_t k, uint32_t wt) {
            const uint32_t temp = rotl(a, 5) + f + e + k + wt;
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = temp;
        };
        for (int t = 0; t < 16; ++t) step((b & c) | (~b & d), 0x5A827999u, w[t]);
        for (int t = 16; t < 20; ++t) step((b & c) | (~b & d), 0x5A827999u, schedule(t));
        for (int t = 20; t < 40; ++t) step(b ^ c ^ d, 0x6ED9EBA1u, schedule(t));
        for (int t = 40; t < 60; ++t) step((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, schedule(t));
        for (int t = 60; t < 80; ++t) step(b ^ c ^ d, 0xCA62C1D6u, schedule(t));
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::memset(w, 0, sizeof(w));
}

#ifdef SARVEL_SHA1_X86

bool ShaExtensionsAvailable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1") &&
           __builtin_cpu_supports("ssse3");
}

void CompressShaExtensions(uint32_t h[5], const uint8_t* data, size_t blocks) {
    CompressPortable(h, data, blocks);
}

#else

bool ShaExtensionsAvailable() { return false; }

void CompressShaExtensions(uint32_t h[5], const uint8_t* data, size_t blocks) {
    CompressPortable(h, data, blocks);
}

#endif

CompressFn SelectedCompress() {
    static const CompressFn selected =
        ShaExtensionsAvailable() ? &CompressShaExtensions : &CompressPortable;
    return selected;
}

}  // namespace sarvel::sha1_detail
