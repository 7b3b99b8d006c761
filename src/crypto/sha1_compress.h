#pragma once
// The SHA-1 compression function in its two implementations. Internal to the crypto
// library; the tests reach it to check both paths on every machine.

#include <cstddef>
#include <cstdint>

namespace sarvel::sha1_detail {

// Runs `blocks` consecutive 64-byte blocks through the compression function.
using CompressFn = void (*)(uint32_t h[5], const uint8_t* data, size_t blocks);

void CompressPortable(uint32_t h[5], const uint8_t* data, size_t blocks);
// Uses the processor's SHA extensions; call only when ShaExtensionsAvailable().
void CompressShaExtensions(uint32_t h[5], const uint8_t* data, size_t blocks);
bool ShaExtensionsAvailable();

// The implementation Sha1Update uses on this machine (chosen once).
CompressFn SelectedCompress();

}  // namespace sarvel::sha1_detail
