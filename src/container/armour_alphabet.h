#pragma once
// The radix-64 alphabet of armour lines: 48 bytes become 64 characters, 3 bytes to 4
// characters, most significant bits first. No padding, no checksum.

#include <array>
#include <cstddef>
#include <cstdint>

namespace sarvel {

// Characters and bytes of one armour line.
constexpr size_t kArmourLineBytes = 48;
constexpr size_t kArmourLineChars = 64;
// Bytes one armour line takes in a file (64 characters, CR, LF).
constexpr size_t kArmourFileLineBytes = 66;
// Number of the first armour line when the text starts with the preamble.
constexpr uint32_t kArmourFirstDataLine = 4;

inline constexpr char kArmourAlphabet[] =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Marks a character outside the alphabet in the decoding table.
inline constexpr uint8_t kArmourInvalid = 0xFF;

// Character -> 6-bit value, kArmourInvalid for characters outside the alphabet.
inline constexpr std::array<uint8_t, 256> kArmourDecodeTable = [] {
    std::array<uint8_t, 256> table{};
    for (auto& v : table) v = kArmourInvalid;
    for (uint8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(kArmourAlphabet[i])] = i;
    return table;
}();

// Encodes 48 bytes into 64 characters.
void EncodeArmourLine(const uint8_t* bytes, char* chars);

// Decodes 64 characters into 48 bytes. Returns false (leaving bytes partly written) when a
// character is outside the alphabet.
bool DecodeArmourLine(const char* chars, uint8_t* bytes);

}  // namespace sarvel
