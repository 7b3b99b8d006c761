#pragma once
// The byte layout of a QEX container: type codes, the password and public-key headers, key
// blocks, the signature block and entry headers. Everything here is plain encoding and
// decoding of little-endian fields; the streaming engines decide where the bytes go.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/cipher_context.h"

namespace sarvel {

inline constexpr char kContainerMagic[4] = {'Q', 'E', 'X', 'X'};

// Table sizes; a container that declares more is refused before anything is allocated.
inline constexpr size_t kMaxEntries = 1000;
inline constexpr size_t kMaxRecipients = 250;
inline constexpr size_t kMaxTrustees = 10;

inline constexpr size_t kChunkSize = 8192;  // plaintext and data-stream chunks
inline constexpr size_t kPasswordHeaderSize = 20;
inline constexpr size_t kOldPasswordHeaderSize = 19;  // types 3 and 4: no signed flag
inline constexpr size_t kPublicKeyHeaderSize = 18;
inline constexpr size_t kSignatureBlockSize = 45;
inline constexpr size_t kIvSize = 8;
inline constexpr size_t kSaltSize = 5;
inline constexpr size_t kEntryHeaderFixedSize = 38;  // "QEX" .. short name + long-name length byte
inline constexpr size_t kMaxLongName = 255;
inline constexpr size_t kMaxShortName = 12;
inline constexpr uint16_t kMaxEntryHeaderLength = 296;  // 38 + 255 rounded up to 8

// The stored sizes are 32-bit: a plaintext of this many bytes or more cannot be described.
inline constexpr uint64_t kMaxPlaintextSize = 0xFFFFFFFFull;

inline constexpr const char* kTextEntryName = "message.txt";
inline constexpr const char* kNoAlias = "NO-ALIAS";

enum class KeySource : uint8_t { Password = 0, PublicKey = 1 };

// What a type byte says about the container.
struct ContainerType {
    uint8_t code = 0;
    KeySource keySource = KeySource::Password;
    Algorithm algorithm = Algorithm::Pc1;
    bool oldFormat = false;       // types 3 and 4: 19-byte header, never signed
    bool legacyBlowfish = false;  // type 4: the old Blowfish word order everywhere
    size_t headerSize = 0;        // bytes after the type byte
};

// Types 3..12; anything else is not a container we know.
std::optional<ContainerType> DescribeType(uint8_t code);
uint8_t PasswordTypeCode(Algorithm algorithm);   // 5 + id
uint8_t PublicKeyTypeCode(Algorithm algorithm);  // 9 + id

// "40-bit PC1", "128-bit CAST", "160-bit Blowfish", "288-bit Cascade".
const char* AlgorithmName(Algorithm algorithm);

// Bytes of session key (or trustee share) carried in a key block: 5, 16, 20, 20.
size_t MaskedKeyLength(Algorithm algorithm);

struct PasswordHeader {
    uint16_t fileCount = 0;
    bool headersEncrypted = false;
    bool caseSensitive = true;
    std::array<uint8_t, kSaltSize> salt{};
    std::array<uint8_t, kIvSize> checkIv{};
    uint16_t checkValue = 0;
    bool isSigned = false;
};

std::array<uint8_t, kPasswordHeaderSize> EncodePasswordHeader(const PasswordHeader& header);
// bytes holds 19 (old format) or 20 bytes. Flags other than 0/1 read as "set".
PasswordHeader DecodePasswordHeader(const uint8_t* bytes, bool oldFormat);

struct PublicKeyHeader {
    uint16_t fileCount = 0;
    bool headersEncrypted = false;
    std::array<uint8_t, kIvSize> checkIv{};
    uint16_t checkValue = 0;
    uint16_t recipientCount = 0;
    uint8_t trusteeCount = 0;
    uint8_t trusteeThreshold = 0;
    bool isSigned = false;
};

std::array<uint8_t, kPublicKeyHeaderSize> EncodePublicKeyHeader(const PublicKeyHeader& header);
PublicKeyHeader DecodePublicKeyHeader(const uint8_t* bytes);

// One recipient's or trustee's wrapped key. Only the first MaskedKeyLength(algorithm) bytes
// of maskedKey and the first (sizeCode + 1) * 64 bytes of ephemeral are stored.
struct KeyBlock {
    uint8_t sizeCode = 0;  // 0, 1, 2: a (sizeCode + 1) * 512-bit modulus
    uint32_t keyId = 0;
    std::array<uint8_t, 20> maskedKey{};
    std::array<uint8_t, 192> ephemeral{};
};

// Stored length of a key block, 0 for a size code above 2.
size_t KeyBlockLength(Algorithm algorithm, uint8_t sizeCode);
std::vector<uint8_t> EncodeKeyBlock(const KeyBlock& block, Algorithm algorithm);

// "-", "+" or "*" for size code 0, 1, 2, then the key id as 8 upper-case hex digits.
std::string KeyLabel(uint8_t sizeCode, uint32_t keyId);

struct SignatureBlock {
    uint8_t sizeCode = 0;
    uint32_t keyId = 0;
    std::array<uint8_t, 20> r{};
    std::array<uint8_t, 20> s{};
};

std::array<uint8_t, kSignatureBlockSize> EncodeSignatureBlock(const SignatureBlock& block);
SignatureBlock DecodeSignatureBlock(const uint8_t* bytes);

// The plain form of an entry header.
struct EntryHeader {
    uint8_t compression = 0;  // 1 = LZSS, 0 = stored; anything else is an unknown method
    uint32_t plainSize = 0;
    uint32_t storedSize = 0;
    uint32_t dosDateTime = 0;
    uint32_t crc = 0;
    uint32_t nextEntry = 0;  // binary: absolute offset; armour: line number - Begin line number
    std::string shortName;   // at most 12 bytes
    std::string longName;    // at most 255 bytes
};

// L = 38 + long name length, rounded up to a multiple of 8.
uint16_t EntryHeaderLength(size_t longNameLength);
// The L-byte plain header ("QEX" first); names longer than their fields are cut; the
// padding after the long name is zero.
std::vector<uint8_t> EncodeEntryHeader(const EntryHeader& header);

enum class EntryHeaderError { None, BadLength, NotQex, BadNames };
// Decodes an L-byte plain header. BadLength: L outside 38..296; NotQex: the first three
// bytes are not "QEX"; BadNames: a name length runs past L or the short name is over 12.
EntryHeaderError DecodeEntryHeader(const uint8_t* bytes, size_t length, EntryHeader& out);

// Bytes of padded data that follow a data IV for a stored size: S rounded up to 8.
inline uint64_t PaddedDataLength(uint32_t storedSize) {
    return (static_cast<uint64_t>(storedSize) + 7) & ~uint64_t{7};
}

// Little-endian helpers shared by the engines.
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace sarvel
