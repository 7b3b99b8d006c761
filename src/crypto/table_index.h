#pragma once
// Picking bytes out of a 32-bit word to index the cipher tables.

#include <cstdint>

namespace sarvel {

// Bits 8..15 as a table index. On x86-64 a single movzbl from the high-byte register does
// it; left to itself the compiler often adds a second, redundant zero extension, which sits
// on the critical path of the Blowfish and CAST-128 rounds.
[[gnu::always_inline]] inline uint64_t SecondByte(uint32_t t) {
#if defined(__x86_64__) && defined(__GNUC__)
    uint64_t index;
    asm("movzbl %h1, %k0" : "=Q"(index) : "Q"(t));
    return index;
#else
    return (t >> 8) & 0xFF;
#endif
}

// Whether the processor has BMI2 (shifts and rotations into a fresh register), which the
// x86-64 forms of the Blowfish and CAST-128 encryption rounds use.
bool CpuHasBmi2();

}  // namespace sarvel
