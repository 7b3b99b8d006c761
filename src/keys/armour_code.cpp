/*
 * Converts bytes to and from the armour text of keys and signatures, six bits per character.
 * EncodeArmourText packs each 3 bytes into 4 alphabet indices and starts a new line every 64
 * characters. DecodeArmourText reverses one line at a time through CharValue. Both sides work in
 * whole groups, so a decoded line holds a multiple of 3 bytes, and the caller trims it to the true
 * length.
 */
#include "keys/armour_code.h"

#include <algorithm>

namespace sarvel {
namespace {

// Maps '+' to 0, '-' to 1, '0'..'9' to 2..11, 'A'..'Z' to 12..37 and 'a'..'z' to 38..63. Any other
// byte above 'Z' gets value - 59, masked to 6 bits, and all remaining characters read as 0.
uint8_t CharValue(char c) {
    const int value = static_cast<unsigned char>(c);
    int v = 0;
    if (c == '+')
        v = 0;
    else if (c == '-')
        v = 1;
    else if (c >= '0' && c <= '9')
        v = value - 46;
    else if (c >= 'A' && c <= 'Z')
        v = value - 53;
    else if (value > 'Z')
        v = value - 59;
    return static_cast<uint8_t>(v & 63);
}

}  // namespace

std::vector<std::string> EncodeArmourText(const uint8_t* data, size_t length) {
    std::vector<std::string> lines;
    std::string line;
    // Example: the single byte 0xFF is padded to FF 00 00 and yields indices 63, 48, 0, 0.
    for (size_t i = 0; i < length; i += 3) {
        const uint8_t b0 = data[i];
        const uint8_t b1 = i + 1 < length ? data[i + 1] : 0;
        const uint8_t b2 = i + 2 < length ? data[i + 2] : 0;
        line += kArmourAlphabet[b0 >> 2];
        line += kArmourAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        line += kArmourAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        line += kArmourAlphabet[b2 & 63];
        if (line.size() == kArmourLineChars) lines.push_back(std::move(line)), line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::vector<uint8_t> DecodeArmourText(std::string_view line) {
    line = line.substr(0, std::min(line.size(), kArmourLineChars));
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < line.size(); i += 4) {
        uint8_t v[4] = {};
        for (size_t j = 0; j < 4 && i + j < line.size(); ++j) v[j] = CharValue(line[i + j]);
        bytes.push_back(static_cast<uint8_t>(v[0] << 2 | v[1] >> 4));
        bytes.push_back(static_cast<uint8_t>((v[1] & 15) << 4 | v[2] >> 2));
        bytes.push_back(static_cast<uint8_t>((v[2] & 3) << 6 | v[3]));
    }
    return bytes;
}

}  // namespace sarvel
