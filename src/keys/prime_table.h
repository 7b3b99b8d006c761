#pragma once
// The built-in table of 50 primes q with the counters that give p for each key size, so a
// key can be made without the slow prime search.

#include <array>
#include <cstddef>
#include <cstdint>

#include "crypto/mp_number.h"

namespace sarvel {

constexpr size_t kPrimeTableRows = 50;

struct PrimeTableRow {
    const char* q;         // hexadecimal, most significant digit first
    uint16_t counters[3];  // for 512, 1024 and 1536 bits
};

extern const std::array<PrimeTableRow, kPrimeTableRows> kPrimeTable;

// q of a row as a number.
MpNumber PrimeTableQ(size_t row);

}  // namespace sarvel
