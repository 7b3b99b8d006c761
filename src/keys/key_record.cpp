/*
 * Reads and writes the fields of a fixed-layout key record, converts between labels and size
 * codes, builds list, count and owner sort lines, and checks records read from outside. Multi-byte
 * fields are little-endian and go through get32/put32 or byte pairs. KeyRecordProblem must pass
 * before a record's numbers reach arithmetic, because the other checks and numberBytes() depend on
 * a size code of 0 to 2.
 */
#include "keys/key_record.h"

#include <algorithm>
#include <cstdio>

#include "crypto/crc32.h"

namespace sarvel {
namespace {

// Compares two little-endian numbers of n bytes: -1, 0 or 1.
int CompareLe(const uint8_t* a, const uint8_t* b, size_t n) {
    // Walks from the last byte, which is the most significant in little-endian order, so the first
    // byte that differs decides.
    for (size_t i = n; i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

bool AllZero(const uint8_t* p, size_t n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// True when the little-endian number of n bytes is 0 or 1.
bool AtMostOne(const uint8_t* p, size_t n) {
    return p[0] <= 1 && AllZero(p + 1, n - 1);
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

}  // namespace

std::string KeyRecord::owner() const {
    // The length byte is cut to 64, so a damaged record cannot read past the text field into the
    // size code.
    size_t length = std::min<size_t>(bytes[key_offset::kOwner], kOwnerTextMax);
    return std::string(reinterpret_cast<const char*>(bytes.data() + 1), length);
}

void KeyRecord::setOwner(std::string_view text) {
    size_t length = std::min(text.size(), kOwnerTextMax);
    // Clears the length byte and all 64 text bytes first, so a shorter new name leaves no tail of
    // the old one.
    std::fill(bytes.begin(), bytes.begin() + 1 + kOwnerTextMax, 0);
    bytes[key_offset::kOwner] = static_cast<uint8_t>(length);
    std::copy_n(text.begin(), length, bytes.begin() + 1);
}

CivilDate KeyRecord::expiry() const {
    return {bytes[key_offset::kExpiryYear] | (bytes[key_offset::kExpiryYear + 1] << 8),
            bytes[key_offset::kExpiryMonth], bytes[key_offset::kExpiryDay]};
}

void KeyRecord::setExpiry(const CivilDate& date) {
    bytes[key_offset::kExpiryDay] = static_cast<uint8_t>(date.day);
    bytes[key_offset::kExpiryMonth] = static_cast<uint8_t>(date.month);
    bytes[key_offset::kExpiryYear] = static_cast<uint8_t>(date.year);
    bytes[key_offset::kExpiryYear + 1] = static_cast<uint8_t>(date.year >> 8);
}

uint16_t KeyRecord::primeCounter() const {
    return static_cast<uint16_t>(bytes[key_offset::kPrimeCounter] |
                                 (bytes[key_offset::kPrimeCounter + 1] << 8));
}

void KeyRecord::setPrimeCounter(uint16_t counter) {
    bytes[key_offset::kPrimeCounter] = static_cast<uint8_t>(counter);
    bytes[key_offset::kPrimeCounter + 1] = static_cast<uint8_t>(counter >> 8);
}

uint32_t KeyRecord::computeCrc() const {
    // Covers bytes 0 to 671 only, so the stored CRC at byte offset 672 is not part of its own
    // input.
    return Crc32Of(bytes.data(), key_offset::kCrc);
}

uint32_t KeyRecord::get32(size_t offset) const {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

void KeyRecord::put32(size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

char SizeLetter(uint8_t code) {
    switch (code) {
        case 0:
            return '-';
        case 1:
            return '+';
        case 2:
            return '*';
        default:
            return '?';
    }
}

std::optional<uint8_t> SizeCodeFromLetter(char letter) {
    switch (letter) {
        case '-':
            return 0;
        case '+':
            return 1;
        case '*':
            return 2;
        default:
            return std::nullopt;
    }
}

std::optional<ParsedLabel> ParseKeyLabel(std::string_view label) {
    // Exactly one size letter and eight hex digits; eight four-bit digits fill the 32-bit id
    // without overflow. For example, "+0000abcd" gives code 1 and id 0xABCD.
    if (label.size() != 9) return std::nullopt;
    auto code = SizeCodeFromLetter(label[0]);
    if (!code) return std::nullopt;
    uint32_t id = 0;
    for (char c : label.substr(1)) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        id = id << 4 | static_cast<uint32_t>(digit);
    }
    return ParsedLabel{*code, id};
}

std::string ListLine(const KeyRecord& record) {
    return KeyLabel(record) + " " + record.owner();
}

std::string CountLine(size_t count, std::string_view ringName) {
    return std::to_string(count) + " key" + (count == 1 ? "" : "s") + " in " +
           std::string(ringName);
}

std::string OwnerSortKey(std::string_view owner) {
    // Positions counted from 1 as the ring order has always been defined; s[n] is owner[n-1].
    const size_t length = owner.size();
    // An empty owner sorts as a single space.
    if (length == 0) return " ";
    auto at = [&](size_t n) { return owner[n - 1]; };
    size_t n = length;
    // A trailing '>' marks an angle-bracket part: step back to its '<', then to the space before
    // it, so that part is left out.
    if (at(n) == '>') {
        while (n > 1 && at(n) != '<') --n;
        while (n > 1 && at(n) != ' ') --n;
    }
    while (n > 1 && at(n) == ' ') --n;
    const size_t end = n;
    while (n > 1 && at(n - 1) != ' ') --n;
    // Trace for "Ann Lee <mail>": n stops at 9 on '<' and at 8 on the space, end becomes 7, and n
    // walks back to 5. This gives "Lee", a space and "Ann ", lower-cased to "lee ann ". A single
    // word "Bo" gives "bo ".
    std::string key(owner.substr(n - 1, end - n + 1));
    key += ' ';
    key.append(owner.substr(0, n - 1));
    std::transform(key.begin(), key.end(), key.begin(), LowerAscii);
    return key;
}

bool IsExpired(const KeyRecord& record, const CivilDate& today) {
    return today > record.expiry();
}

std::optional<std::string> KeyRecordProblem(const KeyRecord& record) {
    const uint8_t code = record.sizeCode();
    // Checked first because numberBytes depends on codes 0 to 2, and the checks below index by it.
    if (code > 2) return "key size code " + std::to_string(code) + " is not 0, 1 or 2";
    const size_t n = record.numberBytes();
    const uint8_t* p = record.field(key_offset::kP);
    const uint8_t* g = record.field(key_offset::kG);
    const uint8_t* y = record.field(key_offset::kY);
    const uint8_t* q = record.field(key_offset::kQ);
    // Bytes past the key size must be zero, so a number cannot carry high bytes that GroupOfRecord
    // would drop.
    if (!AllZero(p + n, kKeyNumberSize - n) || !AllZero(g + n, kKeyNumberSize - n) ||
        !AllZero(y + n, kKeyNumberSize - n))
        return "a key number is longer than the key size";
    // p[n-1] is the most significant byte, so its top bit fixes the exact bit length; for code 0,
    // n is 64 and bit 511 must be set. p[0] holds the lowest bit, which makes p odd.
    if ((p[n - 1] & 0x80) == 0 || (p[0] & 1) == 0)
        return "the modulus is not an odd number of " + std::to_string(record.bits()) + " bits";
    if ((q[kKeyQSize - 1] & 0x80) == 0 || (q[0] & 1) == 0)
        return "the group order is not an odd number of 160 bits";
    // Both are compared little-endian over n bytes: values 0 and 1 and anything at or above p are
    // refused.
    if (AtMostOne(g, n) || CompareLe(g, p, n) >= 0) return "the generator is out of range";
    if (AtMostOne(y, n) || CompareLe(y, p, n) >= 0) return "the public value is out of range";
    return std::nullopt;
}

std::string DamagedKeyMessage(const KeyRecord& record, const std::string& problem) {
    return "Key " + KeyLabel(record) + " is damaged: " + problem + ".";
}

}  // namespace sarvel
