#pragma once
// The common reflected CRC-32 (polynomial 0xEDB88320).

#include <cstddef>
#include <cstdint>

namespace sarvel {

constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;

// register = register updated with length bytes; start with kCrc32Start and complement the
// final register to get the checksum.
uint32_t Crc32Update(uint32_t crcRegister, const uint8_t* data, size_t length);

// The finished checksum of one buffer.
uint32_t Crc32Of(const uint8_t* data, size_t length);

}  // namespace sarvel
