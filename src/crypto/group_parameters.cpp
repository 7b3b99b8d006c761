/*
 * Rebuilds a key's group from q, a 16-bit counter and a size. DeriveMultiplier hashes q into k,
 * AddCounter adds the counter, FormModulus sets p = k·q + 1, and MakeGenerator raises 2 to k mod
 * p. RebuildModulus runs the first three in that order. CheckPrimeTableRow checks q first, then
 * rebuilds p, tests its length and primality, and last requires g != 1.
 */
#include "crypto/group_parameters.h"

#include <algorithm>

#include "crypto/mp_powmod.h"
#include "crypto/prime_rabin_miller.h"
#include "crypto/sha1.h"
#include "platform/secure_memory.h"

namespace sarvel {

namespace {

constexpr size_t kQLimbs = 5;
// k gets the limbs that q's five leave, so FormModulus can hold k·q within kMpLimbs.
constexpr size_t kMaxMultiplierLimbs = kMpLimbs - kQLimbs;

// to[0..4] = the digest area of SHA-1 over the 20 bytes of from[0..4].
void hashBlock(const uint32_t* from, uint32_t* to) {
    uint8_t bytes[20];
    // Limbs are read little-endian: byte i is bits 8·(i % 4) up of limb i / 4. The digest is
    // packed back into limbs the same way.
    for (size_t i = 0; i < 20; ++i) bytes[i] = static_cast<uint8_t>(from[i / 4] >> (8 * (i % 4)));
    const Sha1Digest digest = Sha1Of(bytes, sizeof bytes);
    for (size_t i = 0; i < kQLimbs; ++i) {
        to[i] = uint32_t{digest[4 * i]} | (uint32_t{digest[4 * i + 1]} << 8) |
                (uint32_t{digest[4 * i + 2]} << 16) | (uint32_t{digest[4 * i + 3]} << 24);
    }
}

}  // namespace

bool IsGroupSize(int bits) {
    return bits == 512 || bits == 1024 || bits == 1536;
}

void DeriveMultiplier(const MpNumber& q, size_t c, MpNumber& k) {
    c = std::clamp<size_t>(c, 1, kMaxMultiplierLimbs);
    k.fill(0);
    hashBlock(q.data(), k.data());
    // The j == 5 test makes the second block always hashed. For c = 11 (16 words), j runs 5 and
    // 10, which fills limbs 0..14; limbs 11 up are zeroed next.
    for (size_t j = 5; j == 5 || j < c; j += 5) hashBlock(k.data() + j - 5, k.data() + j);
    std::fill(k.begin() + static_cast<std::ptrdiff_t>(c), k.end(), 0u);
    k[0] &= ~1u;
    k[c - 1] |= 0xC0000000u;
}

void AddCounter(MpNumber& k, uint16_t counter) {
    const MpNumber addend = MpFromWord(counter);
    // The sum runs over all kMpLimbs limbs and drops any carry off the top; k stays even only for
    // an even counter.
    MpAddInPlace(k.data(), addend.data(), kMpLimbs);
}

void FormModulus(const MpNumber& k, const MpNumber& q, size_t n, MpNumber& p) {
    n = std::clamp<size_t>(n, kQLimbs + 1, kMpLimbs);
    p.fill(0);
    MpMul(p.data(), k.data(), q.data(), n, n - kQLimbs, kQLimbs);
    const MpNumber one = MpFromWord(1);
    // With k even, k·q is even, so adding one only sets bit 0 and never carries.
    MpAddInPlace(p.data(), one.data(), n);
}

void RebuildModulus(const MpNumber& q, uint16_t counter, size_t words, MpNumber& k, MpNumber& p) {
    words = std::clamp<size_t>(words, kQLimbs + 1, kMpLimbs);
    DeriveMultiplier(q, words - kQLimbs, k);
    AddCounter(k, counter);
    FormModulus(k, q, words, p);
}

GeneratorResult MakeGenerator(const MpNumber& p, const MpNumber& k, int bits, MpNumber& g,
                              ExponentiationObserver* observer) {
    ExponentiationContext context;
    context.observer = observer;
    context.showProgress = true;
    context.scale = 100;
    context.offset = 0;
    // k is passed as bits / 32 limbs, e.g. 32 for 1024 bits. Scale 100 and offset 0 map this
    // single run onto the whole meter.
    if (!MpPow2Mod(g, k, p, static_cast<size_t>(bits) / 32, &context)) {
        return GeneratorResult::Cancelled;
    }
    return g == MpFromWord(1) ? GeneratorResult::One : GeneratorResult::Ok;
}

bool CheckPrimeTableRow(const MpNumber& q, uint16_t counter, int bits) {
    if (!IsGroupSize(bits)) return false;
    const std::initializer_list<uint32_t> bases = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    if (MpBitLength(q.data(), kMpLimbs) != 160 || !PassesRabinMiller(q, kQLimbs, bases)) {
        return false;
    }
    const size_t words = static_cast<size_t>(bits) / 32;
    MpNumber k{}, p{}, g{};
    RebuildModulus(q, counter, words, k, p);
    if (MpBitLength(p.data(), kMpLimbs) != static_cast<size_t>(bits)) return false;
    if (!PassesRabinMiller(p, words, bases)) return false;
    return MakeGenerator(p, k, bits, g) == GeneratorResult::Ok;
}

}  // namespace sarvel
