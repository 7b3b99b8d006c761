/*
 * Translates between the in-memory container structures and their fixed little-endian byte
 * layouts: the type byte, the password and public-key headers, key blocks, signature blocks and
 * entry headers. DescribeType comes first when reading, telling a caller which header to decode
 * and how many bytes it spans; the Encode functions and the type-code helpers are the writing
 * side. The decoders read from a raw pointer and rely on the caller for enough bytes; only
 * DecodeEntryHeader takes a length and reports errors. The encoders start from zero-filled
 * buffers, so unused bytes are zero.
 */
#include "container/container_format.h"

#include <cstdio>
#include <cstring>

namespace sarvel {

std::optional<ContainerType> DescribeType(uint8_t code) {
    ContainerType t;
    t.code = code;
    // Codes 3 and 4 are the old password format: a fixed algorithm each, a 19-byte header with no
    // signed flag, and for 4 the legacy Blowfish word order.
    if (code == 3 || code == 4) {
        t.keySource = KeySource::Password;
        t.algorithm = code == 3 ? Algorithm::Pc1 : Algorithm::Blowfish;
        t.oldFormat = true;
        t.legacyBlowfish = code == 4;
        t.headerSize = kOldPasswordHeaderSize;
        return t;
    }
    if (code >= 5 && code <= 8) {
        t.keySource = KeySource::Password;
        // Codes 5..8 map to algorithm values 0..3 by subtracting 5, e.g. code 7 gives value 2;
        // PasswordTypeCode is the inverse.
        t.algorithm = static_cast<Algorithm>(code - 5);
        t.headerSize = kPasswordHeaderSize;
        return t;
    }
    if (code >= 9 && code <= 12) {
        t.keySource = KeySource::PublicKey;
        // Same scheme offset by 9: codes 9..12 give values 0..3, and PublicKeyTypeCode is the
        // inverse.
        t.algorithm = static_cast<Algorithm>(code - 9);
        t.headerSize = kPublicKeyHeaderSize;
        return t;
    }
    // Codes 0..2 and 13 and above are unknown; callers treat nullopt as an unrecognized format.
    return std::nullopt;
}

uint8_t PasswordTypeCode(Algorithm algorithm) {
    return static_cast<uint8_t>(5 + static_cast<int>(algorithm));
}
uint8_t PublicKeyTypeCode(Algorithm algorithm) {
    return static_cast<uint8_t>(9 + static_cast<int>(algorithm));
}

const char* AlgorithmName(Algorithm algorithm) {
    switch (algorithm) {
        case Algorithm::Pc1:
            return "40-bit PC1";
        case Algorithm::Cast:
            return "128-bit CAST";
        case Algorithm::Blowfish:
            return "160-bit Blowfish";
        case Algorithm::Cascade:
            return "288-bit Cascade";
    }
    return "";
}

// Every other algorithm value falls to 20, which is also the size of KeyBlock::maskedKey, so no
// algorithm can overrun it.
size_t MaskedKeyLength(Algorithm algorithm) {
    switch (algorithm) {
        case Algorithm::Pc1:
            return 5;
        case Algorithm::Cast:
            return 16;
        default:
            return 20;
    }
}

std::array<uint8_t, kPasswordHeaderSize> EncodePasswordHeader(const PasswordHeader& h) {
    std::array<uint8_t, kPasswordHeaderSize> b{};
    // Layout: 0-1 file count, 2 and 3 flags, 4-8 salt, 9-16 check IV, 17-18 check value, 19 signed
    // flag.
    PutU16(&b[0], h.fileCount);
    b[2] = h.headersEncrypted ? 1 : 0;
    b[3] = h.caseSensitive ? 1 : 0;
    std::memcpy(&b[4], h.salt.data(), kSaltSize);
    std::memcpy(&b[9], h.checkIv.data(), kIvSize);
    PutU16(&b[17], h.checkValue);
    b[19] = h.isSigned ? 1 : 0;
    return b;
}

PasswordHeader DecodePasswordHeader(const uint8_t* b, bool oldFormat) {
    PasswordHeader h;
    h.fileCount = GetU16(&b[0]);
    h.headersEncrypted = b[2] != 0;
    h.caseSensitive = b[3] != 0;
    std::memcpy(h.salt.data(), &b[4], kSaltSize);
    std::memcpy(h.checkIv.data(), &b[9], kIvSize);
    h.checkValue = GetU16(&b[17]);
    // The old 19-byte header ends at the check value, so byte 19 is never read and such a
    // container counts as unsigned.
    h.isSigned = oldFormat ? false : b[19] != 0;
    return h;
}

std::array<uint8_t, kPublicKeyHeaderSize> EncodePublicKeyHeader(const PublicKeyHeader& h) {
    std::array<uint8_t, kPublicKeyHeaderSize> b{};
    // Layout: 0-1 file count, 2 flag, 3-10 check IV, 11-12 check value, 13-14 recipient count, 15
    // trustee count, 16 threshold, 17 signed flag.
    PutU16(&b[0], h.fileCount);
    b[2] = h.headersEncrypted ? 1 : 0;
    std::memcpy(&b[3], h.checkIv.data(), kIvSize);
    PutU16(&b[11], h.checkValue);
    PutU16(&b[13], h.recipientCount);
    b[15] = h.trusteeCount;
    b[16] = h.trusteeThreshold;
    b[17] = h.isSigned ? 1 : 0;
    return b;
}

PublicKeyHeader DecodePublicKeyHeader(const uint8_t* b) {
    PublicKeyHeader h;
    h.fileCount = GetU16(&b[0]);
    h.headersEncrypted = b[2] != 0;
    std::memcpy(h.checkIv.data(), &b[3], kIvSize);
    h.checkValue = GetU16(&b[11]);
    h.recipientCount = GetU16(&b[13]);
    h.trusteeCount = b[15];
    h.trusteeThreshold = b[16];
    h.isSigned = b[17] != 0;
    return h;
}

size_t KeyBlockLength(Algorithm algorithm, uint8_t sizeCode) {
    if (sizeCode > 2) return 0;
    // Size code byte, 4-byte key id, masked key, then (sizeCode + 1) * 64 ephemeral bytes; e.g. a
    // 16-byte masked key with size code 1 gives 1 + 4 + 16 + 128 = 149.
    return 1 + 4 + MaskedKeyLength(algorithm) + (static_cast<size_t>(sizeCode) + 1) * 64;
}

std::vector<uint8_t> EncodeKeyBlock(const KeyBlock& block, Algorithm algorithm) {
    size_t k = MaskedKeyLength(algorithm);
    // The size code is clamped to 2 here so the copy never reads past the 192-byte ephemeral
    // array; the size byte itself is written as given.
    size_t e = (static_cast<size_t>(block.sizeCode > 2 ? 2 : block.sizeCode) + 1) * 64;
    std::vector<uint8_t> out(5 + k + e);
    out[0] = block.sizeCode;
    PutU32(&out[1], block.keyId);
    std::memcpy(&out[5], block.maskedKey.data(), k);
    std::memcpy(&out[5 + k], block.ephemeral.data(), e);
    return out;
}

std::string KeyLabel(uint8_t sizeCode, uint32_t keyId) {
    static const char kSizeChars[] = {'-', '+', '*'};
    char buffer[16];
    // The buffer fits one prefix character, eight hex digits and the terminator; size codes above
    // 2 print '?'.
    std::snprintf(buffer, sizeof buffer, "%c%08X", sizeCode <= 2 ? kSizeChars[sizeCode] : '?',
                  static_cast<unsigned>(keyId));
    return buffer;
}

std::array<uint8_t, kSignatureBlockSize> EncodeSignatureBlock(const SignatureBlock& block) {
    std::array<uint8_t, kSignatureBlockSize> b{};
    b[0] = block.sizeCode;
    PutU32(&b[1], block.keyId);
    // Layout: size code, key id at 1-4, r at 5-24, s at 25-44, 45 bytes in all.
    std::memcpy(&b[5], block.r.data(), 20);
    std::memcpy(&b[25], block.s.data(), 20);
    return b;
}

SignatureBlock DecodeSignatureBlock(const uint8_t* b) {
    SignatureBlock block;
    block.sizeCode = b[0];
    block.keyId = GetU32(&b[1]);
    std::memcpy(block.r.data(), &b[5], 20);
    std::memcpy(block.s.data(), &b[25], 20);
    return block;
}

uint16_t EntryHeaderLength(size_t longNameLength) {
    if (longNameLength > kMaxLongName) longNameLength = kMaxLongName;
    // Rounds up to a multiple of 8: a 10-byte long name gives 48, 11 gives 56, and the 255-byte
    // cap gives 296, which is kMaxEntryHeaderLength.
    return static_cast<uint16_t>((kEntryHeaderFixedSize + longNameLength + 7) & ~size_t{7});
}

std::vector<uint8_t> EncodeEntryHeader(const EntryHeader& h) {
    // Names are cut to their field limits before sizing, so the header length and both length
    // bytes agree with what is copied.
    size_t shortLength = h.shortName.size() > kMaxShortName ? kMaxShortName : h.shortName.size();
    size_t longLength = h.longName.size() > kMaxLongName ? kMaxLongName : h.longName.size();
    std::vector<uint8_t> b(EntryHeaderLength(longLength), 0);
    b[0] = 'Q';
    b[1] = 'E';
    b[2] = 'X';
    b[3] = h.compression;
    PutU32(&b[4], h.plainSize);
    PutU32(&b[8], h.storedSize);
    PutU32(&b[12], h.dosDateTime);
    PutU32(&b[16], h.crc);
    PutU32(&b[20], h.nextEntry);
    // The short-name field spans bytes 25-36 whatever its length; the long-name length sits at 37
    // and the long name starts at 38.
    b[24] = static_cast<uint8_t>(shortLength);
    std::memcpy(&b[25], h.shortName.data(), shortLength);
    b[37] = static_cast<uint8_t>(longLength);
    std::memcpy(&b[38], h.longName.data(), longLength);
    return b;
}

EntryHeaderError DecodeEntryHeader(const uint8_t* b, size_t length, EntryHeader& out) {
    // The length bounds are checked first so every fixed offset below 38 lies inside the buffer.
    if (length < kEntryHeaderFixedSize || length > kMaxEntryHeaderLength)
        return EntryHeaderError::BadLength;
    if (b[0] != 'Q' || b[1] != 'E' || b[2] != 'X') return EntryHeaderError::NotQex;
    size_t shortLength = b[24];
    size_t longLength = b[37];
    // The long name must fit inside length; the padding after it is not checked.
    if (shortLength > kMaxShortName || kEntryHeaderFixedSize + longLength > length) {
        return EntryHeaderError::BadNames;
    }
    out.compression = b[3];
    out.plainSize = GetU32(&b[4]);
    out.storedSize = GetU32(&b[8]);
    out.dosDateTime = GetU32(&b[12]);
    out.crc = GetU32(&b[16]);
    out.nextEntry = GetU32(&b[20]);
    out.shortName.assign(reinterpret_cast<const char*>(&b[25]), shortLength);
    out.longName.assign(reinterpret_cast<const char*>(&b[38]), longLength);
    return EntryHeaderError::None;
}

}  // namespace sarvel
