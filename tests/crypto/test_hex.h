/*
 * Converts between bytes and hex text for the crypto tests: Hex reads loose input and ToHex prints
 * spaced upper-case pairs, so expected values can be written either way and compared as strings.
 */
#pragma once
// Hex helpers shared by the crypto tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sarvel::testing {

// "4E F9 97" or "4ef997" -> bytes; spaces are ignored.
inline std::vector<uint8_t> Hex(std::string_view text) {
    std::vector<uint8_t> out;
    // high holds the first digit of a pending pair, -1 when none; any non-hex character is skipped
    // and an odd last digit dropped, e.g. "4E-F" gives {0x4E}.
    int high = -1;
    for (char ch : text) {
        int v;
        if (ch >= '0' && ch <= '9')
            v = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            v = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            v = ch - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

inline std::string ToHex(const uint8_t* data, size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t n = 0; n < length; ++n) {
        if (n) out += ' ';
        out += digits[data[n] >> 4];
        out += digits[data[n] & 15];
    }
    return out;
}

template <typename Container>
std::string ToHex(const Container& c) {
    return ToHex(c.data(), c.size());
}

}  // namespace sarvel::testing
