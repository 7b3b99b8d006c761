#include "container/armour_alphabet.h"

#include <cstring>

namespace sarvel {

namespace {

// Two characters at a time: index = 12-bit value, entry = the two characters in order.
const std::array<uint16_t, 4096> kPairTable = [] {
    std::array<uint16_t, 4096> table{};
    for (unsigned v = 0; v < 4096; ++v) {
        const auto hi = static_cast<unsigned char>(kArmourAlphabet[v >> 6]);
        const auto lo = static_cast<unsigned char>(kArmourAlphabet[v & 63]);
        // Stored so that a byte-wise copy puts hi first on any byte order.
        const unsigned char pair[2] = {hi, lo};
        uint16_t packed;
        std::memcpy(&packed, pair, 2);
        table[v] = packed;
    }
    return table;
}();

}  // namespace

void EncodeArmourLine(const uint8_t* bytes, char* chars) {
    for (size_t group = 0; group < 16; ++group) {
        const uint32_t v = (uint32_t{bytes[0]} << 16) | (uint32_t{bytes[1]} << 8) | bytes[2];
        const uint16_t first = kPairTable[v >> 12];
        const uint16_t second = kPairTable[v & 0xFFF];
        std::memcpy(chars, &first, 2);
        std::memcpy(chars + 2, &second, 2);
        bytes += 3;
        chars += 4;
    }
}

bool DecodeArmourLine(const char* chars, uint8_t* bytes) {
    uint8_t bad = 0;
    for (size_t group = 0; group < 16; ++group) {
        const uint8_t a = kArmourDecodeTable[static_cast<unsigned char>(chars[0])];
        const uint8_t b = kArmourDecodeTable[static_cast<unsigned char>(chars[1])];
        const uint8_t c = kArmourDecodeTable[static_cast<unsigned char>(chars[2])];
        const uint8_t d = kArmourDecodeTable[static_cast<unsigned char>(chars[3])];
        // Every valid value is below 64, so bit 6 or 7 set anywhere marks a bad character.
        bad |= a | b | c | d;
        const uint32_t v = (uint32_t{a} << 18) | (uint32_t{b} << 12) | (uint32_t{c} << 6) | d;
        bytes[0] = static_cast<uint8_t>(v >> 16);
        bytes[1] = static_cast<uint8_t>(v >> 8);
        bytes[2] = static_cast<uint8_t>(v);
        chars += 4;
        bytes += 3;
    }
    return (bad & 0xC0) == 0;
}

}  // namespace sarvel
