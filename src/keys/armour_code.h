#pragma once
// The text encoding of keys and signatures: three bytes become four characters of the
// alphabet "+-0-9A-Za-z", 48 bytes to a 64-character line, no padding characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "container/armour_alphabet.h"

namespace sarvel {

// Encodes the bytes, padded with zero bytes to a multiple of three, into lines of at most
// 64 characters.
std::vector<std::string> EncodeArmourText(const uint8_t* data, size_t length);

// Decodes one line (cut to 64 characters) in groups of four characters; a short last group
// reads its missing characters as "+". Characters outside the alphabet are not refused (the
// record CRC or the signature check catches them). Returns up to 48 bytes.
std::vector<uint8_t> DecodeArmourText(std::string_view line);

}  // namespace sarvel
