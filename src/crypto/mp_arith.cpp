// Limb-level addition, subtraction, shifting and multiplication on 32-bit limbs.

#include <algorithm>
#include <cstring>

#include "crypto/mp_number.h"
#include "platform/secure_memory.h"

namespace sarvel {

int MpCompareWord(uint32_t a, uint32_t b) {
    if (a > b) return 1;
    if (a < b) return -1;
    return 0;
}

// dst needs n + 1 limbs, because dst[n] takes the final carry, 0 or 1. For n = 1 with both limbs
// 0xFFFFFFFF, dst[0] = 0xFFFFFFFE and dst[1] = 1.
void MpAdd(uint32_t* dst, const uint32_t* a, const uint32_t* b, size_t n) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        uint64_t sum = uint64_t{a[i]} + b[i] + carry;
        dst[i] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
    }
    dst[n] = static_cast<uint32_t>(carry);
}

void MpSub(uint32_t* dst, const uint32_t* a, const uint32_t* b, size_t n) {
    uint64_t borrow = 0;
    for (size_t i = 0; i < n; ++i) {
        uint64_t diff = uint64_t{a[i]} - b[i] - borrow;
        dst[i] = static_cast<uint32_t>(diff);
        // A negative difference wraps in 64 bits and sets bit 32, which becomes the next borrow.
        // The last borrow is dropped, so a < b wraps modulo 2^(32·n).
        borrow = (diff >> 32) & 1;
    }
}

// The carry out of the last limb is dropped: x becomes (x + y) mod 2^(32·count).
void MpAddInPlace(uint32_t* x, const uint32_t* y, size_t count) {
    uint64_t carry = 0;
    for (size_t i = 0; i < count; ++i) {
        uint64_t sum = uint64_t{x[i]} + y[i] + carry;
        x[i] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
    }
}

// Each src limb is read before dst[i] is written, so dst may be src. With srcLen < dstLen, the bit
// shifted out lands in dst[srcLen] and the higher limbs are zeroed. Otherwise that bit is lost.
void MpShiftLeft1(uint32_t* dst, const uint32_t* src, size_t dstLen, size_t srcLen) {
    const size_t shifted = std::min(srcLen, dstLen);
    uint32_t carry = 0;
    for (size_t i = 0; i < shifted; ++i) {
        uint32_t limb = src[i];
        dst[i] = (limb << 1) | carry;
        carry = limb >> 31;
    }
    if (shifted < srcLen) return;  // the bit out does not fit
    for (size_t i = srcLen; i < dstLen; ++i) {
        dst[i] = (i == srcLen) ? carry : 0;
    }
}

namespace {

// Adds value at limb position pos of acc (len limbs) with carry propagation.
void addWordAt(uint32_t* acc, size_t len, size_t pos, uint64_t value) {
    // value may exceed one limb. Each step adds its low 32 bits and carries the high half plus any
    // overflow upward; whatever passes len is dropped.
    while (value != 0 && pos < len) {
        uint64_t sum = uint64_t{acc[pos]} + (value & 0xFFFFFFFFu);
        acc[pos] = static_cast<uint32_t>(sum);
        value = (value >> 32) + (sum >> 32);
        ++pos;
    }
}

}  // namespace

void MpMul(uint32_t* dst, const uint32_t* a, const uint32_t* b, size_t dstLen, size_t aLen,
           size_t bLen) {
    dstLen = std::min(dstLen, kMpWideLimbs);
    aLen = std::min(aLen, kMpLimbs);
    bLen = std::min(bLen, kMpLimbs);
    // Work in a private buffer so that dst may be one of the operands.
    uint32_t product[kMpWideLimbs + 1] = {};
    for (size_t i = 0; i < aLen; ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < bLen; ++j) {
            // t is at most (2^32 − 1)² + 2·(2^32 − 1) = 2^64 − 1, so it cannot overflow.
            uint64_t t = uint64_t{a[i]} * b[j] + product[i + j] + carry;
            product[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        // No earlier row has reached limb i + bLen yet, so the row's carry is stored rather than
        // added.
        product[i + bLen] = static_cast<uint32_t>(carry);
    }
    std::memcpy(dst, product, dstLen * sizeof(uint32_t));
    secureZero(product, sizeof product);
}

// Uses a² = 2·Σ(i<j) a[i]·a[j]·B^(i+j) + Σ a[i]²·B^(2i) with B = 2^32. For limbs (1, 1), doubling
// the cross term gives (0, 2, 0) and the diagonal adds (1, 0, 1), for a result of (1, 2, 1).
void MpSquare(uint32_t* dst, const uint32_t* a, size_t dstLen, size_t aLen) {
    dstLen = std::min(dstLen, kMpWideLimbs);
    aLen = std::min(aLen, kMpLimbs);
    uint32_t square[kMpWideLimbs] = {};
    const size_t len = 2 * aLen;
    // Cross products a[i]·a[j], i < j, once each.
    for (size_t i = 0; i < aLen; ++i) {
        uint64_t carry = 0;
        for (size_t j = i + 1; j < aLen; ++j) {
            uint64_t t = uint64_t{a[i]} * a[j] + square[i + j] + carry;
            square[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (i + aLen < len) square[i + aLen] = static_cast<uint32_t>(carry);
    }
    // Twice the cross products...
    MpShiftLeft1(square, square, len, len);
    // ...plus the squares on the diagonal.
    for (size_t i = 0; i < aLen; ++i) addWordAt(square, len, 2 * i, uint64_t{a[i]} * a[i]);
    std::memcpy(dst, square, dstLen * sizeof(uint32_t));
    secureZero(square, sizeof square);
}

size_t MpSignificantLimbs(const uint32_t* x, size_t n) {
    while (n > 0 && x[n - 1] == 0) --n;
    return n;
}

size_t MpBitLength(const uint32_t* x, size_t n) {
    n = MpSignificantLimbs(x, n);
    if (n == 0) return 0;
    // The bit length is 32 per limb less the top limb's leading zeros: five limbs with top limb 1
    // give 160 − 31 = 129. n > 0 here, so clz never sees 0.
    return 32 * n - static_cast<size_t>(__builtin_clz(x[n - 1]));
}

int MpCompare(const uint32_t* a, const uint32_t* b, size_t n) {
    for (size_t i = n; i-- > 0;) {
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

MpNumber MpFromBytes(const uint8_t* bytes, size_t count) {
    MpNumber x{};
    count = std::min(count, kMpBytes);
    // Byte i goes to bits 8·(i % 4) of limb i / 4 (little-endian); bytes past kMpBytes are
    // ignored.
    for (size_t i = 0; i < count; ++i) x[i / 4] |= uint32_t{bytes[i]} << (8 * (i % 4));
    return x;
}

void MpToBytes(const MpNumber& x, uint8_t* bytes, size_t count) {
    count = std::min(count, kMpBytes);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(x[i / 4] >> (8 * (i % 4)));
}

bool MpFromHex(std::string_view hex, MpNumber& x) {
    x = {};
    if (hex.size() > 2 * kMpBytes) return false;
    size_t bit = 0;
    // Digits are read from the last character up, each 4 bits higher, so "1A3" gives 0x1A3. A
    // nibble never straddles a limb, since 32 is a multiple of 4.
    for (size_t i = hex.size(); i-- > 0; bit += 4) {
        char c = hex[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            x = {};
            return false;
        }
        x[bit / 32] |= digit << (bit % 32);
    }
    return true;
}

MpNumber MpFromWord(uint32_t value) {
    MpNumber x{};
    x[0] = value;
    return x;
}

}  // namespace sarvel
