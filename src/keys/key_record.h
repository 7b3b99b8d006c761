#pragma once
// The 676-byte key record of a key ring, the key label that names a key everywhere, the list
// and count lines, expiry and the owner sort order.
//
// Record layout (little-endian): owner text (length byte + 64 bytes) at 0, size code at 65,
// key id at 66, expiry day/month/year at 70/71/72, y at 74, g at 266, p at 458 (192 bytes
// each, of which (code + 1) * 64 carry the value), q at 650 (20 bytes), prime counter at 670,
// CRC-32 of bytes 0-671 at 672.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "container/container_format.h"
#include "keys/key_date.h"

namespace sarvel {

constexpr size_t kKeyRecordSize = 676;
constexpr size_t kKeyNumberSize = 192;  // y, g and p fields
constexpr size_t kKeyQSize = 20;
constexpr size_t kOwnerTextMax = 64;
constexpr size_t kMaxKeysInRing = 1000;

namespace key_offset {
constexpr size_t kOwner = 0;
constexpr size_t kSizeCode = 65;
constexpr size_t kKeyId = 66;
constexpr size_t kExpiryDay = 70;
constexpr size_t kExpiryMonth = 71;
constexpr size_t kExpiryYear = 72;
constexpr size_t kY = 74;
constexpr size_t kG = 266;
constexpr size_t kP = 458;
constexpr size_t kQ = 650;
constexpr size_t kPrimeCounter = 670;
constexpr size_t kCrc = 672;
}  // namespace key_offset

// Key sizes by size code 0, 1, 2.
constexpr int KeyBitsForCode(uint8_t code) {
    return (code + 1) * 512;
}
constexpr size_t KeyBytesForCode(uint8_t code) {
    return (code + 1) * 64u;
}

struct KeyRecord {
    std::array<uint8_t, kKeyRecordSize> bytes{};

    // Owner text: the first L bytes after the length byte (L cut to 64 for damaged records).
    std::string owner() const;
    // Stores the text cut to 64 bytes, zero-filling the rest of the field.
    void setOwner(std::string_view text);

    uint8_t sizeCode() const { return bytes[key_offset::kSizeCode]; }
    void setSizeCode(uint8_t code) { bytes[key_offset::kSizeCode] = code; }
    uint32_t keyId() const { return get32(key_offset::kKeyId); }
    void setKeyId(uint32_t id) { put32(key_offset::kKeyId, id); }
    CivilDate expiry() const;
    void setExpiry(const CivilDate& date);
    uint16_t primeCounter() const;
    void setPrimeCounter(uint16_t counter);
    uint32_t storedCrc() const { return get32(key_offset::kCrc); }
    // CRC-32 of bytes 0-671.
    uint32_t computeCrc() const;
    void sealCrc() { put32(key_offset::kCrc, computeCrc()); }

    // Key bits and bytes of the modulus (valid only for size codes 0-2).
    int bits() const { return KeyBitsForCode(sizeCode()); }
    size_t numberBytes() const { return KeyBytesForCode(sizeCode()); }

    uint8_t* field(size_t offset) { return bytes.data() + offset; }
    const uint8_t* field(size_t offset) const { return bytes.data() + offset; }

  private:
    uint32_t get32(size_t offset) const;
    void put32(size_t offset, uint32_t value);
};

// "-", "+" or "*" for size codes 0, 1, 2; "?" for anything else.
char SizeLetter(uint8_t code);
std::optional<uint8_t> SizeCodeFromLetter(char letter);

// The label of a record: size letter and key id in 8 upper-case hexadecimal digits (the
// (code, id) form comes with the container format).
inline std::string KeyLabel(const KeyRecord& record) {
    return KeyLabel(record.sizeCode(), record.keyId());
}

struct ParsedLabel {
    uint8_t sizeCode;
    uint32_t keyId;
};
// Reads a 9-character label (size letters and hexadecimal digits in either case).
std::optional<ParsedLabel> ParseKeyLabel(std::string_view label);

// The label, one space and the owner text.
std::string ListLine(const KeyRecord& record);

// "N key(s) in NAME".
std::string CountLine(size_t count, std::string_view ringName);

// The order key of a ring: last word of the name (before any "<e-mail>" part), one space,
// the words in front of it; ASCII letters lower-cased.
std::string OwnerSortKey(std::string_view owner);

// A key is expired when today is later than its expiry date.
bool IsExpired(const KeyRecord& record, const CivilDate& today);

// Checks a record that came from outside before any arithmetic touches it: size code 0-2,
// p of exactly the key size and odd, 1 < g, y < p, q of exactly 160 bits, and nothing set
// beyond each number's length. Returns the problem, or nothing when the record is sound.
std::optional<std::string> KeyRecordProblem(const KeyRecord& record);

// The message shown for a record that fails KeyRecordProblem.
std::string DamagedKeyMessage(const KeyRecord& record, const std::string& problem);

}  // namespace sarvel
