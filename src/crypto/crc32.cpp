/*
 * Computes the reflected CRC-32 over a raw register with three interchangeable update functions.
 * One is a byte-at-a-time table loop. Another is a sliced loop that consumes 16 bytes per step
 * from sixteen compile-time tables. On x86 a carry-less-multiply path folds 16-byte blocks and
 * hands the remainder to the sliced loop. Crc32Update picks the multiply path once if the
 * processor reports PCLMUL and SSE4.1, otherwise the sliced one; Crc32Of starts from kCrc32Start
 * and complements the final register.
 */
#include "crypto/crc32.h"

#include <array>
#include <cstring>

#include "crypto/crc32_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SARVEL_CRC32_X86 1
#endif

namespace sarvel {

namespace crc32_detail {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// tables[0] is the classic byte table; tables[k][n] is the register contribution of byte n
// followed by k zero bytes, which lets 16 input bytes be folded in one step.
using SliceTables = std::array<std::array<uint32_t, 256>, 16>;

constexpr SliceTables makeTables() {
    SliceTables tables{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // Shifting right and xoring kPolynomial when the low bit drops out builds the
        // least-significant-bit-first table.
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        tables[0][n] = c;
    }
    for (size_t k = 1; k < 16; ++k) {
        for (uint32_t n = 0; n < 256; ++n) {
            const uint32_t prev = tables[k - 1][n];
            // Appends one more zero byte: shift the contribution right eight bits and fold its low
            // byte through tables[0].
            tables[k][n] = (prev >> 8) ^ tables[0][prev & 0xFF];
        }
    }
    return tables;
}

constexpr SliceTables kTables = makeTables();

inline uint32_t loadLittleEndian(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

uint32_t UpdateBytewise(uint32_t crcRegister, const uint8_t* data, size_t length) {
    const auto& table = kTables[0];
    for (size_t n = 0; n < length; ++n) {
        // The register is neither inverted nor reset here; callers pass it in and take it out raw.
        crcRegister = (crcRegister >> 8) ^ table[(crcRegister ^ data[n]) & 0xFF];
    }
    return crcRegister;
}

uint32_t UpdateSliced(uint32_t crcRegister, const uint8_t* data, size_t length) {
    const auto& t = kTables;
    while (length >= 16) {
        // The register is xored into the first four bytes read little-endian, so its low byte
        // meets the first data byte.
        const uint32_t a = loadLittleEndian(data) ^ crcRegister;
        const uint32_t b = loadLittleEndian(data + 4);
        const uint32_t c = loadLittleEndian(data + 8);
        const uint32_t d = loadLittleEndian(data + 12);
        // Byte i of the group uses tables[15 - i] because 15 - i bytes follow it: the first byte
        // (a & 0xFF) uses t[15], and the last (d >> 24) uses t[0].
        crcRegister =
            t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
            t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
            t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
            t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
        data += 16;
        length -= 16;
    }
    // The 0..15 leftover bytes go through the bytewise loop.
    return UpdateBytewise(crcRegister, data, length);
}

#ifdef SARVEL_CRC32_X86

bool ClmulAvailable() {
    // Initializes the compiler's CPU feature data so the queries below answer correctly even when
    // called before static constructors have run.
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

namespace {

// Folding constants for the reflected polynomial: x^(4*128+32), x^(4*128-32) mod P for the
// four-lane fold, x^(128+32), x^(128-32) for the single-lane fold, x^64 for the 64 -> 32
// step, and P and floor(x^64 / P) for the final Barrett reduction (all bit-reflected).
constexpr long long kFold4Low = 0x154442BD4LL;
constexpr long long kFold4High = 0x1C6E41596LL;
constexpr long long kFold1Low = 0x1751997D0LL;
constexpr long long kFold1High = 0x0CCAA009ELL;
constexpr long long kFold64 = 0x163CD6124LL;
constexpr long long kPoly = 0x1DB710641LL;
constexpr long long kBarrett = 0x1F7011641LL;

// Selector 0x00 multiplies the low halves of x and k, and 0x11 the high halves; their xor with
// next advances one 128-bit lane over next.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

inline __m128i load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// length >= 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) uint32_t foldBlocks(uint32_t crcRegister,
                                                             const uint8_t* data, size_t length) {
    // The register enters as the low 32 bits of the first 16-byte block.
    __m128i x0 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(crcRegister)));
    __m128i x1 = load(data + 16);
    __m128i x2 = load(data + 32);
    __m128i x3 = load(data + 48);
    data += 64;
    length -= 64;

    __m128i k = _mm_set_epi64x(kFold4High, kFold4Low);
    // Four independent lanes each jump 64 bytes per step.
    while (length >= 64) {
        x0 = fold(x0, k, load(data));
        x1 = fold(x1, k, load(data + 16));
        x2 = fold(x2, k, load(data + 32));
        x3 = fold(x3, k, load(data + 48));
        data += 64;
        length -= 64;
    }

    k = _mm_set_epi64x(kFold1High, kFold1Low);
    x0 = fold(x0, k, x1);
    x0 = fold(x0, k, x2);
    x0 = fold(x0, k, x3);
    // After the four-lane loop, fewer than 64 bytes remain, so this runs at most three times; with
    // 96 bytes the four-lane loop does not run and this folds two blocks.
    while (length >= 16) {
        x0 = fold(x0, k, load(data));
        data += 16;
        length -= 16;
    }

    // 128 -> 64 bits (appending 32 zero bits), then 64 -> 32 bits.
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    // Folds the low 64 bits by the single-lane constant still in k and xors in the high 64 bits
    // shifted down.
    x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), _mm_clmulepi64_si128(k, x0, 0x01));
    const __m128i k64 = _mm_set_epi64x(0, kFold64);
    x0 = _mm_xor_si128(_mm_srli_si128(x0, 4),
                       _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), k64, 0x00));

    // Barrett reduction to the 32-bit register.
    const __m128i kb = _mm_set_epi64x(kBarrett, kPoly);
    // The low 32 bits are multiplied by kBarrett (kb's high half), and that product's low 32 bits
    // by kPoly; the result sits in bits 32..63, which extract index 1 reads.
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), kb, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), kb, 0x00);
    x0 = _mm_xor_si128(x0, t);
    return static_cast<uint32_t>(_mm_extract_epi32(x0, 1));
}

}  // namespace

uint32_t UpdateClmul(uint32_t crcRegister, const uint8_t* data, size_t length) {
    if (length < 64) return UpdateSliced(crcRegister, data, length);
    // Meets foldBlocks' precondition: length 100 gives 96 folded bytes and 4 sliced ones.
    const size_t folded = length & ~size_t{15};
    crcRegister = foldBlocks(crcRegister, data, folded);
    return UpdateSliced(crcRegister, data + folded, length - folded);
}

#else

bool ClmulAvailable() {
    return false;
}

uint32_t UpdateClmul(uint32_t crcRegister, const uint8_t* data, size_t length) {
    return UpdateSliced(crcRegister, data, length);
}

#endif

}  // namespace crc32_detail

namespace {

using UpdateFn = uint32_t (*)(uint32_t, const uint8_t*, size_t);

UpdateFn selectedUpdate() {
    // The choice is made on the first call and reused afterwards.
    static const UpdateFn selected =
        crc32_detail::ClmulAvailable() ? &crc32_detail::UpdateClmul : &crc32_detail::UpdateSliced;
    return selected;
}

}  // namespace

uint32_t Crc32Update(uint32_t crcRegister, const uint8_t* data, size_t length) {
    // A zero length returns the register untouched, before any implementation is selected.
    if (length == 0) return crcRegister;
    return selectedUpdate()(crcRegister, data, length);
}

uint32_t Crc32Of(const uint8_t* data, size_t length) {
    return ~Crc32Update(kCrc32Start, data, length);
}

}  // namespace sarvel
