#pragma once
// The CRC-32 register update in its implementations. Internal to the crypto library; the
// tests reach it to check every path on every machine.

#include <cstddef>
#include <cstdint>

namespace sarvel::crc32_detail {

// Table-driven, one byte at a time (the defining form).
uint32_t UpdateBytewise(uint32_t crcRegister, const uint8_t* data, size_t length);
// Slicing-by-16 over the same tables.
uint32_t UpdateSliced(uint32_t crcRegister, const uint8_t* data, size_t length);
// Carry-less multiplication folding; call only when ClmulAvailable().
uint32_t UpdateClmul(uint32_t crcRegister, const uint8_t* data, size_t length);
bool ClmulAvailable();

}  // namespace sarvel::crc32_detail
