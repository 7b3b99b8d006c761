/*
 * Turns typed UTF-8 into one Windows-1252 byte per character, and checks a new password against
 * the dialog's rules. Valid UTF-8 is decoded one character at a time and each code point is
 * mapped. Any invalid sequence makes the whole input pass through as raw bytes. Each temporary
 * byte buffer is wiped with secureZero before it is dropped.
 */
#include "container/password_rules.h"

#include <cstdint>

namespace sarvel {
namespace {

// Windows-1252 0x80..0x9F; 0 where the code page leaves the byte undefined.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Code points below 0x80, and those from 0xA0 to 0xFF, map to the same byte value; for example,
// U+00E9 gives 0xE9. Any other code point is looked up in the table, where a match at index i
// gives 0x80 + i and zero entries are skipped.
std::optional<uint8_t> windows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<uint8_t>(c);
    for (uint8_t i = 0; i < 32; ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == c) return static_cast<uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

// Decodes one UTF-8 character at text[at]; its length in length, 0 when it is not valid
// (overlong forms, surrogates and values past U+10FFFF included).
char32_t decodeUtf8(std::string_view text, size_t at, size_t& length) {
    const auto lead = static_cast<uint8_t>(text[at]);
    length = 0;
    size_t count = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        count = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as invalid.
    if (at + count > text.size()) return 0;
    for (size_t k = 1; k < count; ++k) {
        const auto next = static_cast<uint8_t>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // The per-length minimum catches overlong forms: C0 80 decodes to 0, which is below 0x80, so
    // it is rejected.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    length = count;
    return c;
}

bool validUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t length = 0;
        decodeUtf8(text, at, length);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

}  // namespace

std::optional<SecureString> PasswordFromTyped(std::string_view typed, std::string& error,
                                              bool refuseLong) {
    error.clear();
    std::string bytes;
    bytes.reserve(typed.size());
    // One bad sequence anywhere makes the whole input be taken as raw bytes, with no code-page
    // conversion or check.
    if (!validUtf8(typed)) {
        bytes.assign(typed);
    } else {
        for (size_t at = 0; at < typed.size();) {
            size_t length = 0;
            const char32_t c = decodeUtf8(typed, at, length);
            const std::optional<uint8_t> byte = windows1252(c);
            if (!byte) {
                error = "The password contains \"" + std::string(typed.substr(at, length)) +
                        "\", a character that has no Windows-1252 form; use other characters.";
                secureZero(bytes.data(), bytes.size());
                return std::nullopt;
            }
            bytes += static_cast<char>(*byte);
            at += length;
        }
    }
    // The limit is counted in converted bytes, so a raw-byte password is measured in bytes, not
    // characters.
    if (bytes.size() > kMaxPasswordLength) {
        if (refuseLong) {
            error = "The password is longer than 50 characters.";
            secureZero(bytes.data(), bytes.size());
            return std::nullopt;
        }
        // The bytes past the limit are wiped before resize drops them. For example, 60 bytes gives
        // 10 zeroed and 50 kept.
        secureZero(bytes.data() + kMaxPasswordLength, bytes.size() - kMaxPasswordLength);
        bytes.resize(kMaxPasswordLength);
    }
    SecureString password(bytes);
    secureZero(bytes.data(), bytes.size());
    return password;
}

NewPasswordCheck CheckNewPassword(const NewPasswordInput& input) {
    NewPasswordCheck check;
    // The order of these tests matters. When the eight-character minimum is on, an empty matching
    // password gets the length message, not "No password entered."
    if (input.password != input.confirmation) {
        check.error = "Password mismatch, try again.";
    } else if (input.eightCharacterMinimum && input.password.size() < 8) {
        check.error = "Password is less than 8 characters.";
    } else if (input.password.empty()) {
        check.error = "No password entered.";
    } else {
        check.accepted.password.assign(input.password);
        check.accepted.caseSensitive = input.caseSensitive;
    }
    return check;
}

}  // namespace sarvel
