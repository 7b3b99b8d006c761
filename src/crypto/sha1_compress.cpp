/*
 * Provides the SHA-1 compression function twice, as portable C++ and, on x86, with the processor's
 * SHA instructions, plus the one-time choice between them. Both take the five chaining words and a
 * run of whole 64-byte blocks, read message words big-endian and update h in place block after
 * block, so either gives the same h for the same input. SelectedCompress probes the processor on
 * its first call and keeps the answer for the life of the program.
 */
#include "crypto/sha1_compress.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define SARVEL_SHA1_X86 1
#endif

namespace sarvel::sha1_detail {

namespace {

// n is only 1, 5 or 30 in this file, so the right shift by 32 - n never reaches 32.
inline uint32_t rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

inline uint32_t loadBigEndian(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

void CompressPortable(uint32_t h[5], const uint8_t* data, size_t blocks) {
    uint32_t w[16];
    for (; blocks > 0; --blocks, data += 64) {
        for (int t = 0; t < 16; ++t) w[t] = loadBigEndian(data + 4 * t);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        // The schedule lives in a 16-word ring: w[t] = rotl(w[t-3] ^ w[t-8] ^ w[t-14] ^ w[t-16],
        // 1).
        auto schedule = [&w](int t) {
            // Ring indices: (t + 13) & 15 is t - 3, (t + 8) & 15 is t - 8, (t + 2) & 15 is t - 14,
            // and the slot itself still holds w[t - 16]. At t = 16 the slot is w[0], mixed with
            // w[13], w[8] and w[2].
            uint32_t& slot = w[t & 15];
            slot = rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ slot, 1);
            return slot;
        };
        auto step = [&](uint32_t f, uint32_t k, uint32_t wt) {
            // Each round shifts the registers: the new A is this sum, B takes the old A, and C
            // takes the old B rotated by 30.
            const uint32_t temp = rotl(a, 5) + f + e + k + wt;
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = temp;
        };
        // The first 16 rounds use the loaded words directly; the schedule starts at round 16.
        for (int t = 0; t < 16; ++t) step((b & c) | (~b & d), 0x5A827999u, w[t]);
        for (int t = 16; t < 20; ++t) step((b & c) | (~b & d), 0x5A827999u, schedule(t));
        for (int t = 20; t < 40; ++t) step(b ^ c ^ d, 0x6ED9EBA1u, schedule(t));
        for (int t = 40; t < 60; ++t) step((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, schedule(t));
        for (int t = 60; t < 80; ++t) step(b ^ c ^ d, 0xCA62C1D6u, schedule(t));
        // Adding the working registers back into h chains this block into the next.
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    // Wipes the schedule, which held words derived from the input.
    std::memset(w, 0, sizeof(w));
}

#ifdef SARVEL_SHA1_X86

bool ShaExtensionsAvailable() {
    // Asked of cpuid directly: not every compiler knows "sha" as a feature name.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 1 reports SSSE3 and SSE4.1 in ECX; leaf 7 sub-leaf 0 reports SHA in EBX bit 29. A leaf
    // the processor lacks means no.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = (ebx & (1u << 29)) != 0;
    return sha && ssse3 && sse41;
}

// Four rounds per sha1rnds4; sha1nexte derives the next E from the old A, and sha1msg1,
// xor and sha1msg2 expand the message schedule four words at a time.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressShaExtensions(uint32_t h[5],
                                                                       const uint8_t* data,
                                                                       size_t blocks) {
    // Reverses all 16 bytes of a lane, turning four big-endian message words into native words
    // with the first word in the highest lane, the order the SHA instructions use.
    const __m128i kByteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    // Shuffle 0x1B reverses the four lanes, putting A in the highest lane and D in the lowest.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0x1B);
    // E sits alone in the highest lane, where sha1rnds4 and sha1nexte read it.
    __m128i e0 = _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0);
    __m128i e1, msg0, msg1, msg2, msg3;
    for (; blocks > 0; --blocks, data += 64) {
        // Kept for the feed-forward after the 80 rounds.
        const __m128i abcdSave = abcd;
        const __m128i eSave = e0;
        // rounds 0..3
        msg0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 0)),
                                kByteSwap);
        // The first group adds E to the message words directly; later groups use sha1nexte, which
        // also derives that E.
        e0 = _mm_add_epi32(e0, msg0);
        e1 = abcd;
        // The last argument picks the round function and constant: 0 for rounds 0..19, 1 for
        // 20..39, 2 for 40..59, 3 for 60..79.
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
        // rounds 4..7
        msg1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16)),
                                kByteSwap);
        // After four rounds E equals the A from four rounds before rotated by 30, so sha1nexte
        // rotates the A of the abcd saved in e1 and adds it to the next message words.
        e1 = _mm_sha1nexte_epu32(e1, msg1);
        e0 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 0);
        // The schedule is built four words ahead: sha1msg1 starts the XOR of older words, the
        // plain XOR adds the w[t-8] terms, and sha1msg2 adds the w[t-3] terms and rotates.
        msg0 = _mm_sha1msg1_epu32(msg0, msg1);
        // rounds 8..11
        msg2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 32)),
                                kByteSwap);
        e0 = _mm_sha1nexte_epu32(e0, msg2);
        e1 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
        msg1 = _mm_sha1msg1_epu32(msg1, msg2);
        msg0 = _mm_xor_si128(msg0, msg2);
        // rounds 12..15
        msg3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 48)),
                                kByteSwap);
        e1 = _mm_sha1nexte_epu32(e1, msg3);
        e0 = abcd;
        msg0 = _mm_sha1msg2_epu32(msg0, msg3);
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 0);
        msg2 = _mm_sha1msg1_epu32(msg2, msg3);
        msg1 = _mm_xor_si128(msg1, msg3);
        // rounds 16..19
        e0 = _mm_sha1nexte_epu32(e0, msg0);
        e1 = abcd;
        msg1 = _mm_sha1msg2_epu32(msg1, msg0);
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
        msg3 = _mm_sha1msg1_epu32(msg3, msg0);
        msg2 = _mm_xor_si128(msg2, msg0);
        // rounds 20..23
        e1 = _mm_sha1nexte_epu32(e1, msg1);
        e0 = abcd;
        msg2 = _mm_sha1msg2_epu32(msg2, msg1);
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 1);
        msg0 = _mm_sha1msg1_epu32(msg0, msg1);
        msg3 = _mm_xor_si128(msg3, msg1);
        // rounds 24..27
        e0 = _mm_sha1nexte_epu32(e0, msg2);
        e1 = abcd;
        msg3 = _mm_sha1msg2_epu32(msg3, msg2);
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 1);
        msg1 = _mm_sha1msg1_epu32(msg1, msg2);
        msg0 = _mm_xor_si128(msg0, msg2);
        // rounds 28..31
        e1 = _mm_sha1nexte_epu32(e1, msg3);
        e0 = abcd;
        msg0 = _mm_sha1msg2_epu32(msg0, msg3);
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 1);
        msg2 = _mm_sha1msg1_epu32(msg2, msg3);
        msg1 = _mm_xor_si128(msg1, msg3);
        // rounds 32..35
        e0 = _mm_sha1nexte_epu32(e0, msg0);
        e1 = abcd;
        msg1 = _mm_sha1msg2_epu32(msg1, msg0);
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 1);
        msg3 = _mm_sha1msg1_epu32(msg3, msg0);
        msg2 = _mm_xor_si128(msg2, msg0);
        // rounds 36..39
        e1 = _mm_sha1nexte_epu32(e1, msg1);
        e0 = abcd;
        msg2 = _mm_sha1msg2_epu32(msg2, msg1);
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 1);
        msg0 = _mm_sha1msg1_epu32(msg0, msg1);
        msg3 = _mm_xor_si128(msg3, msg1);
        // rounds 40..43
        e0 = _mm_sha1nexte_epu32(e0, msg2);
        e1 = abcd;
        msg3 = _mm_sha1msg2_epu32(msg3, msg2);
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 2);
        msg1 = _mm_sha1msg1_epu32(msg1, msg2);
        msg0 = _mm_xor_si128(msg0, msg2);
        // rounds 44..47
        e1 = _mm_sha1nexte_epu32(e1, msg3);
        e0 = abcd;
        msg0 = _mm_sha1msg2_epu32(msg0, msg3);
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 2);
        msg2 = _mm_sha1msg1_epu32(msg2, msg3);
        msg1 = _mm_xor_si128(msg1, msg3);
        // rounds 48..51
        e0 = _mm_sha1nexte_epu32(e0, msg0);
        e1 = abcd;
        msg1 = _mm_sha1msg2_epu32(msg1, msg0);
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 2);
        msg3 = _mm_sha1msg1_epu32(msg3, msg0);
        msg2 = _mm_xor_si128(msg2, msg0);
        // rounds 52..55
        e1 = _mm_sha1nexte_epu32(e1, msg1);
        e0 = abcd;
        msg2 = _mm_sha1msg2_epu32(msg2, msg1);
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 2);
        msg0 = _mm_sha1msg1_epu32(msg0, msg1);
        msg3 = _mm_xor_si128(msg3, msg1);
        // rounds 56..59
        e0 = _mm_sha1nexte_epu32(e0, msg2);
        e1 = abcd;
        msg3 = _mm_sha1msg2_epu32(msg3, msg2);
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 2);
        msg1 = _mm_sha1msg1_epu32(msg1, msg2);
        msg0 = _mm_xor_si128(msg0, msg2);
        // rounds 60..63
        e1 = _mm_sha1nexte_epu32(e1, msg3);
        e0 = abcd;
        msg0 = _mm_sha1msg2_epu32(msg0, msg3);
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 3);
        msg2 = _mm_sha1msg1_epu32(msg2, msg3);
        msg1 = _mm_xor_si128(msg1, msg3);
        // rounds 64..67
        e0 = _mm_sha1nexte_epu32(e0, msg0);
        e1 = abcd;
        msg1 = _mm_sha1msg2_epu32(msg1, msg0);
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 3);
        msg3 = _mm_sha1msg1_epu32(msg3, msg0);
        msg2 = _mm_xor_si128(msg2, msg0);
        // rounds 68..71
        e1 = _mm_sha1nexte_epu32(e1, msg1);
        // Near the end fewer future words are needed, so the last groups drop the sha1msg1, XOR
        // and sha1msg2 steps one by one.
        e0 = abcd;
        msg2 = _mm_sha1msg2_epu32(msg2, msg1);
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 3);
        msg3 = _mm_xor_si128(msg3, msg1);
        // rounds 72..75
        e0 = _mm_sha1nexte_epu32(e0, msg2);
        e1 = abcd;
        msg3 = _mm_sha1msg2_epu32(msg3, msg2);
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 3);
        // rounds 76..79
        e1 = _mm_sha1nexte_epu32(e1, msg3);
        e0 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 3);

        // e0 holds the state before the last four rounds, so sha1nexte yields the final E, rotated
        // from that state's A, plus the saved E: the feed-forward for E.
        e0 = _mm_sha1nexte_epu32(e0, eSave);
        abcd = _mm_add_epi32(abcd, abcdSave);
    }
    // Undoes the lane reversal so that h[0..3] are A..D again; lane 3 of e0 holds the new E.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_shuffle_epi32(abcd, 0x1B));
    h[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

#else

bool ShaExtensionsAvailable() {
    return false;
}

void CompressShaExtensions(uint32_t h[5], const uint8_t* data, size_t blocks) {
    // Without x86 support the SHA-extension entry point runs the portable code.
    CompressPortable(h, data, blocks);
}

#endif

CompressFn SelectedCompress() {
    // A function-local static is initialised once, even with concurrent first calls, so the cpuid
    // probe runs only once.
    static const CompressFn selected =
        ShaExtensionsAvailable() ? &CompressShaExtensions : &CompressPortable;
    return selected;
}

}  // namespace sarvel::sha1_detail
