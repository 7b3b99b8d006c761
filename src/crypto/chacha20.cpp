#include "crypto/chacha20.h"

#include <bit>
#include <cstring>

#include "crypto/keystream_batches.h"
#include "platform/secure_memory.h"

namespace sarvel {

namespace {

uint32_t LoadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Blocks side by side, one per lane of a vector of 32-bit words: four lanes fit the x86-64
// baseline's sixteen vector registers, eight lanes take AVX2's wider ones. The compiler maps
// the vectors onto whatever vector unit another target has.
template <int Lanes>
struct Words;
template <>
struct Words<4> {
    using type = uint32_t __attribute__((vector_size(16)));
};
template <>
struct Words<8> {
    using type = uint32_t __attribute__((vector_size(32)));
};

// In place: vectors wider than the baseline registers do not cross function boundaries.
template <int N, typename V>
[[gnu::always_inline]] inline void XorRotl(V& x, const V& y) {
    x ^= y;
    x = (x << N) | (x >> (32 - N));
}

template <typename V>
[[gnu::always_inline]] inline void Quarter(V& a, V& b, V& c, V& d) {
    a += b;
    XorRotl<16>(d, a);
    c += d;
    XorRotl<12>(b, c);
    a += b;
    XorRotl<8>(d, a);
    c += d;
    XorRotl<7>(b, c);
}

// Lanes consecutive blocks from the input words, block counter + k in lane k.
template <int Lanes>
[[gnu::always_inline]] inline void Blocks(const uint32_t input[16], uint64_t counter,
                                          uint8_t* out) {
    using V = typename Words<Lanes>::type;
    V x[16], start[16];
    for (int i = 0; i < 16; ++i) {
        for (int k = 0; k < Lanes; ++k) start[i][k] = input[i];
    }
    for (int k = 0; k < Lanes; ++k) {
        start[12][k] = static_cast<uint32_t>(counter + static_cast<uint64_t>(k));
        start[13][k] = static_cast<uint32_t>((counter + static_cast<uint64_t>(k)) >> 32);
    }
    std::memcpy(x, start, sizeof x);
    for (int round = 0; round < 10; ++round) {
        Quarter(x[0], x[4], x[8], x[12]);
        Quarter(x[1], x[5], x[9], x[13]);
        Quarter(x[2], x[6], x[10], x[14]);
        Quarter(x[3], x[7], x[11], x[15]);
        Quarter(x[0], x[5], x[10], x[15]);
        Quarter(x[1], x[6], x[11], x[12]);
        Quarter(x[2], x[7], x[8], x[13]);
        Quarter(x[3], x[4], x[9], x[14]);
    }
    for (int i = 0; i < 16; ++i) x[i] += start[i];
    for (int k = 0; k < Lanes; ++k) {
        for (int i = 0; i < 16; ++i) {
            uint32_t w = x[i][k];
            if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
            std::memcpy(out + 64 * k + 4 * i, &w, 4);
        }
    }
}

void Blocks8Portable(const uint32_t input[16], uint64_t counter, uint8_t* out) {
    Blocks<4>(input, counter, out);
    Blocks<4>(input, counter + 4, out + 4 * 64);
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void Blocks8Avx2(const uint32_t input[16], uint64_t counter, uint8_t* out) {
    Blocks<8>(input, counter, out);
}

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

}  // namespace

void ChaCha20::SetKey(const uint8_t key[32], uint64_t nonce, ChaChaKernels kernels) {
    input_[0] = 0x61707865;  // "expand 32-byte k"
    input_[1] = 0x3320646e;
    input_[2] = 0x79622d32;
    input_[3] = 0x6b206574;
    for (int i = 0; i < 8; ++i) input_[4 + i] = LoadLe32(key + 4 * i);
    input_[12] = 0;
    input_[13] = 0;
    input_[14] = static_cast<uint32_t>(nonce);
    input_[15] = static_cast<uint32_t>(nonce >> 32);
    spareAt_ = kBatch;
    portable_ = kernels == ChaChaKernels::Portable;
}

ChaCha20::~ChaCha20() {
    secureZero(input_, sizeof input_);
    secureZero(spare_, sizeof spare_);
}

// Eight consecutive blocks; the counter moves on by eight.
void ChaCha20::Batch(uint8_t* out) {
    const uint64_t counter = uint64_t{input_[13]} << 32 | input_[12];
#if defined(__x86_64__) && defined(__GNUC__)
    if (!portable_ && HaveAvx2()) {
        Blocks8Avx2(input_, counter, out);
    } else {
        Blocks8Portable(input_, counter, out);
    }
#else
    Blocks8Portable(input_, counter, out);
#endif
    const uint64_t next = counter + 8;
    input_[12] = static_cast<uint32_t>(next);
    input_[13] = static_cast<uint32_t>(next >> 32);
}

void ChaCha20::Fill(size_t length, uint8_t* buffer) {
    FillFromBatches(spare_, spareAt_, length, buffer, [this](uint8_t* out) { Batch(out); });
}

}  // namespace sarvel
