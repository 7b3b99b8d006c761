/*
 * Produces the AES-128 counter-mode keystream with the x86-64 AES instructions. SetKey expands the
 * key into 11 round keys and splits the counter block into two 64-bit numbers. Each Batch
 * enciphers eight consecutive counter blocks and moves the counter on by 8 with carry. Fill hands
 * out bytes through FillFromBatches, which keeps a partly used batch in spare_ for the next call.
 * SetKey must come before Fill. The destructor wipes the round keys and the spare keystream.
 */
#include "crypto/aes_ctr.h"

#include <cstring>

#include "crypto/keystream_batches.h"
#include "platform/secure_memory.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SARVEL_AES_NI 1
#endif

namespace sarvel {

namespace {

uint64_t LoadBe64(const uint8_t* p) {
    uint64_t v = 0;
    // Big-endian: bytes 00 .. 00 01 give 1, and 01 00 .. 00 gives 2^56.
    for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
    return v;
}

#ifdef SARVEL_AES_NI

#define SARVEL_AES_TARGET [[gnu::target("aes,sse4.1")]]

SARVEL_AES_TARGET inline __m128i ExpandStep(__m128i key, __m128i assist) {
    // Spreads word 3 of the keygen-assist result, the rotated and substituted word with its round
    // constant, over all four lanes.
    assist = _mm_shuffle_epi32(assist, 0xFF);
    // Each XOR with the copy shifted 4 bytes left, done three times, leaves each 32-bit word equal
    // to the XOR of itself and all words below it, as the key expansion needs.
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    return _mm_xor_si128(key, assist);
}

SARVEL_AES_TARGET void ExpandKey(const uint8_t key[16], uint8_t out[11 * 16]) {
    __m128i k[11];
    k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    // The round constant must be an immediate operand.
#define SARVEL_AES_EXPAND(n, rcon) \
    k[n] = ExpandStep(k[n - 1], _mm_aeskeygenassist_si128(k[n - 1], rcon))
    SARVEL_AES_EXPAND(1, 0x01);
    SARVEL_AES_EXPAND(2, 0x02);
    SARVEL_AES_EXPAND(3, 0x04);
    SARVEL_AES_EXPAND(4, 0x08);
    SARVEL_AES_EXPAND(5, 0x10);
    SARVEL_AES_EXPAND(6, 0x20);
    SARVEL_AES_EXPAND(7, 0x40);
    SARVEL_AES_EXPAND(8, 0x80);
    SARVEL_AES_EXPAND(9, 0x1B);
    SARVEL_AES_EXPAND(10, 0x36);
#undef SARVEL_AES_EXPAND
    for (int i = 0; i < 11; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(out + 16 * i), k[i]);
    // The round keys left on the stack are wiped, so only out keeps them.
    secureZero(k, sizeof k);
}

// Eight counter blocks from (high, low) on, enciphered.
SARVEL_AES_TARGET void Blocks8(const uint8_t roundKeys[11 * 16], uint64_t high, uint64_t low,
                               uint8_t* out) {
    const auto* rk = reinterpret_cast<const __m128i*>(roundKeys);
    __m128i b[8];
    for (int n = 0; n < 8; ++n) {
        // Memory order of the block: high's bytes big-endian, then low's.
        b[n] = _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(low)),
                              static_cast<long long>(__builtin_bswap64(high)));
        b[n] = _mm_xor_si128(b[n], _mm_load_si128(rk));
        // The carry crosses into high: low 0xFFFFFFFFFFFFFFFF wraps to 0 and high goes up by 1.
        if (++low == 0) ++high;
    }
    // Rounds 1 to 9 use the full round; round 10 uses aesenclast, which leaves out MixColumns.
    for (int round = 1; round < 10; ++round) {
        const __m128i key = _mm_load_si128(rk + round);
        for (auto& block : b) block = _mm_aesenc_si128(block, key);
    }
    const __m128i last = _mm_load_si128(rk + 10);
    for (int n = 0; n < 8; ++n) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * n),
                         _mm_aesenclast_si128(b[n], last));
    }
}

#endif

}  // namespace

bool AesCtr::Supported() {
#ifdef SARVEL_AES_NI
    // The static caches the CPU check after the first call.
    static const bool have = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
    return have;
#else
    return false;
#endif
}

AesCtr::~AesCtr() {
    secureZero(roundKeys_, sizeof roundKeys_);
    secureZero(spare_, sizeof spare_);
    counterHigh_ = 0;
    counterLow_ = 0;
}

void AesCtr::SetKey(const uint8_t key[16], const uint8_t counter[16]) {
#ifdef SARVEL_AES_NI
    if (Supported()) ExpandKey(key, roundKeys_);
#else
    (void)key;
#endif
    counterHigh_ = LoadBe64(counter);
    counterLow_ = LoadBe64(counter + 8);
    // Marks the spare batch as used up, so no keystream of an earlier key or counter is handed
    // out.
    spareAt_ = kBatch;
}

void AesCtr::Batch(uint8_t* out) {
#ifdef SARVEL_AES_NI
    Blocks8(roundKeys_, counterHigh_, counterLow_, out);
#else
    std::memset(out, 0, kBatch);  // never reached: Supported() is false
#endif
    const uint64_t before = counterLow_;
    // The same carry as in Blocks8, so the next batch starts right after the eighth block.
    counterLow_ += 8;
    if (counterLow_ < before) ++counterHigh_;
}

void AesCtr::Fill(size_t length, uint8_t* buffer) {
    FillFromBatches(spare_, spareAt_, length, buffer, [this](uint8_t* out) { Batch(out); });
}

}  // namespace sarvel
