#pragma once
// Fixed-size non-negative integers of up to 1536 bits and the limb-level operations on them.
//
// A number is 48 unsigned 32-bit limbs, least significant first; written out as 192 bytes
// (each limb little-endian) it reads as one little-endian integer, which is also how key
// number fields are stored. The operations take the count of significant limbs as a separate
// argument; products and remainders formed in 2n limbs use the 96-limb MpWide.
//
// Limb counts are clamped to the buffers the functions are documented for, so a wrong count
// never reads or writes outside them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sarvel {

constexpr size_t kMpLimbs = 48;
constexpr size_t kMpWideLimbs = 2 * kMpLimbs;
constexpr size_t kMpBytes = kMpLimbs * 4;

using MpNumber = std::array<uint32_t, kMpLimbs>;
using MpWide = std::array<uint32_t, kMpWideLimbs>;

// 1, 0 or -1 for a > b, a = b, a < b.
int MpCompareWord(uint32_t a, uint32_t b);

// dst[0..n-1] = a + b over n limbs, dst[n] = the final carry (0 or 1). dst holds n + 1 limbs.
void MpAdd(uint32_t* dst, const uint32_t* a, const uint32_t* b, size_t n);

// dst = a - b over n limbs; the final borrow is dropped (callers ensure a >= b).
void MpSub(uint32_t* dst, const uint32_t* a, const uint32_t* b, size_t n);

// x += y over count limbs; the carry out of the top limb is dropped.
void MpAddInPlace(uint32_t* x, const uint32_t* y, size_t count);

// dst[0..srcLen-1] = src shifted left by one bit, dst[srcLen] = the bit shifted out,
// dst[srcLen+1..dstLen-1] = 0. When dstLen is not larger than srcLen the result is cut to
// dstLen limbs. dst may be src.
void MpShiftLeft1(uint32_t* dst, const uint32_t* src, size_t dstLen, size_t srcLen);

// dst[0..dstLen-1] = a × b (cut to dstLen limbs, zero-filled above the product).
// aLen, bLen <= 48 and dstLen <= 96; dst may overlap a or b.
void MpMul(uint32_t* dst, const uint32_t* a, const uint32_t* b, size_t dstLen, size_t aLen,
           size_t bLen);

// dst[0..dstLen-1] = a × a; every cross product is formed once and added twice.
void MpSquare(uint32_t* dst, const uint32_t* a, size_t dstLen, size_t aLen);

// Replaces x (xLen <= 96 limbs) by x mod m (mLen <= 48 limbs) in place; afterwards the limbs
// of x from mLen up are zero. x with fewer significant limbs than m is left as it is; x = m
// becomes 0. Zero limbs at the top of m are ignored; m = 0 leaves x unchanged.
void MpMod(uint32_t* x, const uint32_t* m, size_t xLen, size_t mLen);

// a^-1 mod m in 0..m-1 for coprime a and m; 0 when there is no inverse (or m < 2).
uint16_t SmallModInverse(uint16_t a, uint16_t m);

// --- Helpers used around the operations above ---

// The number of significant limbs among the first n (0 for zero).
size_t MpSignificantLimbs(const uint32_t* x, size_t n);

// The bit length of x over its first n limbs (0 for zero).
size_t MpBitLength(const uint32_t* x, size_t n);

// Compares a and b over n limbs: 1, 0 or -1.
int MpCompare(const uint32_t* a, const uint32_t* b, size_t n);

// A number from a little-endian byte string (at most 192 bytes are used).
MpNumber MpFromBytes(const uint8_t* bytes, size_t count);

// Writes the low count bytes of x as a little-endian string (count <= 192).
void MpToBytes(const MpNumber& x, uint8_t* bytes, size_t count);

// A number from hexadecimal digits, most significant first ("C96B9E..."). Returns false (and
// leaves x zero) on a character that is not a hex digit or more than 384 digits.
bool MpFromHex(std::string_view hex, MpNumber& x);

// A small number.
MpNumber MpFromWord(uint32_t value);

}  // namespace sarvel
