/*
 * Builds binary password containers for tests. The password, upper-cased when the layout is
 * case-insensitive, is joined with a fixed five-byte salt and hashed with SHA-1; that digest keys
 * the oracle cipher, or the legacy Blowfish for type 4. WriteContainer writes the global header
 * with a check value over a fixed IV, then, for each entry, a length-prefixed header and its data
 * padded to eight bytes, each enciphered under its own IV. Encipher and CheckValue choose between
 * the two ciphers, and both key the legacy one with the digest bytes reversed.
 */
#pragma once
// A small independent writer of binary password containers: the documented layout, OpenSSL
// ciphers and digest (our legacy Blowfish only for type 4, which no outside library has).

#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

#include "container/container_format.h"
#include "container_test_util.h"
#include "crypto/stream_cipher.h"

namespace sarvel::testing {

struct TestEntry {
    TestEntry(std::string name, Bytes bytes, std::string alias = "NO-ALIAS")
        : longName(std::move(name)), data(std::move(bytes)), shortName(std::move(alias)) {}
    std::string longName;
    Bytes data;
    std::string shortName;
    uint8_t compression = 0;
    std::optional<uint32_t> crc;  // default: the right one
    uint32_t dosDateTime = 0x52A37A32;
};

struct Layout {
    uint8_t type = 7;
    bool headersEncrypted = false;
    bool caseSensitive = true;
    // When set, this is written in place of the real entry count, so the header can disagree with
    // the entries that follow.
    std::optional<uint16_t> declaredCount;
    // Where the container starts in its file (a self-extracting program's stub length):
    // positions count from the file's first byte.
    uint32_t base = 0;
};

inline void Put16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Enciphers a stream in place: the oracle for current types, our legacy Blowfish for type 4
// (no outside library has its tables).
inline Bytes Encipher(const Layout& layout, Oracle& oracle, const Bytes& digestStd,
                      const uint8_t iv[8], const Bytes& plain) {
    if (layout.type != 4) return oracle.encrypt(iv, plain);
    StreamCipher legacy;
    Sha1Digest area;
    // Reverses the 20-byte digest, so area[0] is digestStd[19]; digestStd must hold at least 20
    // bytes.
    for (size_t i = 0; i < 20; ++i) area[i] = digestStd[19 - i];
    legacy.SetPasswordKey(Algorithm::Blowfish, area, true);
    legacy.StartStream(iv);
    Bytes out = plain;
    legacy.Encrypt(out.data(), out.size());
    return out;
}

inline uint16_t CheckValue(const Layout& layout, Oracle& oracle, const Bytes& digestStd,
                           const uint8_t iv[8]) {
    if (layout.type != 4) return oracle.checkValue(iv);
    StreamCipher legacy;
    Sha1Digest area;
    for (size_t i = 0; i < 20; ++i) area[i] = digestStd[19 - i];
    legacy.SetPasswordKey(Algorithm::Blowfish, area, true);
    return legacy.KeyCheck(iv);
}

// A binary password container of any type 3..8, written from the documented layout. The
// password is taken as the bytes the keys are derived from.
inline Bytes WriteContainer(const Layout& layout, const std::string& password,
                            const std::vector<TestEntry>& entries) {
    // Types 3 and 4 are named outright; the others map by offset, so type 7 gives the Algorithm
    // with value 2.
    Algorithm algorithm = layout.type == 3   ? Algorithm::Pc1
                          : layout.type == 4 ? Algorithm::Blowfish
                                             : static_cast<Algorithm>(layout.type - 5);
    // Types 3 and 4 lack the zero byte that newer types write after the check value.
    bool old = layout.type < 5;
    const uint8_t salt[5] = {1, 2, 3, 4, 5};
    const uint8_t checkIv[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    std::string typed = password;
    if (!layout.caseSensitive) {
        // Only ASCII a to z change, so 'a' (97) becomes 'A' (65); other bytes pass through as they
        // are.
        for (char& c : typed) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    Bytes message(typed.begin(), typed.end());
    message.insert(message.end(), salt, salt + 5);
    Bytes digest = StandardSha1(message);
    Oracle oracle;
    oracle.keyFromStandardDigest(algorithm, digest);

    Bytes out = {'Q', 'E', 'X', 'X', layout.type};
    Put16(out, layout.declaredCount.value_or(static_cast<uint16_t>(entries.size())));
    out.push_back(layout.headersEncrypted ? 1 : 0);
    out.push_back(layout.caseSensitive ? 1 : 0);
    out.insert(out.end(), salt, salt + 5);
    out.insert(out.end(), checkIv, checkIv + 8);
    Put16(out, CheckValue(layout, oracle, digest, checkIv));
    if (!old) out.push_back(0);
    uint8_t n = 0;
    for (const TestEntry& e : entries) {
        ++n;
        // The first byte is the entry's number counted from 1, so each entry gets its own header
        // and data IVs.
        const uint8_t headerIv[8] = {n, 1, 1, 1, 1, 1, 1, 1};
        const uint8_t dataIv[8] = {n, 2, 2, 2, 2, 2, 2, 2};
        // 38 fixed bytes plus the long name, rounded up to a multiple of 8: a 5-byte name gives
        // 43, then 48.
        size_t l = (38 + e.longName.size() + 7) / 8 * 8;
        size_t padded = (e.data.size() + 7) / 8 * 8;
        // Absolute position of the header bytes, past the optional 8-byte header IV and the 2-byte
        // length written before them.
        size_t headerStart = layout.base + out.size() + (layout.headersEncrypted ? 8 : 0) + 2;
        Bytes header(l, 0);
        header[0] = 'Q';
        header[1] = 'E';
        header[2] = 'X';
        header[3] = e.compression;
        // The default CRC covers the data before padding, matching the two size fields.
        uint32_t crc = e.crc.value_or(
            static_cast<uint32_t>(crc32(0, e.data.data(), static_cast<uInt>(e.data.size()))));
        PutU32(&header[4], static_cast<uint32_t>(e.data.size()));
        PutU32(&header[8], static_cast<uint32_t>(e.data.size()));
        PutU32(&header[12], e.dosDateTime);
        PutU32(&header[16], crc);
        // Points just past this entry: its header, the 8-byte data IV and the padded data.
        PutU32(&header[20], static_cast<uint32_t>(headerStart + l + 8 + padded));
        header[24] = static_cast<uint8_t>(e.shortName.size());
        // The short name fills bytes 25 through 36, before the long name's length at 37.
        std::copy(e.shortName.begin(), e.shortName.end(), header.begin() + 25);
        header[37] = static_cast<uint8_t>(e.longName.size());
        std::copy(e.longName.begin(), e.longName.end(), header.begin() + 38);
        if (layout.headersEncrypted) {
            out.insert(out.end(), headerIv, headerIv + 8);
            header = Encipher(layout, oracle, digest, headerIv, header);
        }
        // The length stays in the clear even when the header itself is enciphered.
        Put16(out, static_cast<uint16_t>(l));
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), dataIv, dataIv + 8);
        Bytes data = e.data;
        // Pads with 0xEE to a whole block, so 13 bytes become 16; the header still records 13.
        data.resize(padded, 0xEE);
        data = Encipher(layout, oracle, digest, dataIv, data);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

}  // namespace sarvel::testing
