/*
 * Streams input through SHA-1. Sha1Update buffers partial blocks in the context and hands whole
 * 64-byte runs straight to the compression function chosen once by SelectedCompress; Sha1Final
 * pads, appends the bit length and stores the result in the reversed digest area.
 */
#include "crypto/sha1.h"

#include <algorithm>
#include <cstring>

#include "crypto/sha1_compress.h"
#include "platform/secure_memory.h"

namespace sarvel {

namespace {

constexpr uint32_t kInitialH[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

void storeLittleEndian(uint32_t value, uint8_t* out) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

void storeBigEndian(uint32_t value, uint8_t* out) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

}  // namespace

Sha1Context::~Sha1Context() {
    secureZero(this, sizeof(*this));
}

void Sha1Init(Sha1Context& context) {
    std::memcpy(context.h, kInitialH, sizeof(kInitialH));
    std::memset(context.block, 0, sizeof(context.block));
    context.fill = 0;
    context.length = 0;
    context.digest.fill(0);
}

void Sha1Update(Sha1Context& context, const uint8_t* data, size_t length) {
    if (length == 0) return;
    const sha1_detail::CompressFn compress = sha1_detail::SelectedCompress();
    context.length += length;
    // Tops up a partly filled block first; only a full block is compressed, otherwise the bytes
    // wait for the next call.
    if (context.fill > 0) {
        const size_t take = std::min<size_t>(64 - context.fill, length);
        std::memcpy(context.block + context.fill, data, take);
        context.fill += static_cast<uint32_t>(take);
        data += take;
        length -= take;
        if (context.fill < 64) return;
        compress(context.h, context.block, 1);
        context.fill = 0;
    }
    // Whole blocks are compressed straight from the caller's buffer without copying.
    const size_t whole = length / 64;
    if (whole > 0) {
        compress(context.h, data, whole);
        data += whole * 64;
        length -= whole * 64;
    }
    if (length > 0) {
        std::memcpy(context.block, data, length);
        context.fill = static_cast<uint32_t>(length);
    }
}

void Sha1Final(Sha1Context& context) {
    const sha1_detail::CompressFn compress = sha1_detail::SelectedCompress();
    const uint64_t bitLength = context.length * 8;
    uint32_t fill = context.fill;
    context.block[fill++] = 0x80;
    // Fewer than 8 bytes are left for the length: 56 bytes waiting makes fill 57 after the 0x80,
    // so this block is padded out and compressed, and the length goes into a fresh zeroed block.
    // With 55 waiting, fill becomes 56 and one block suffices.
    if (fill > 56) {
        std::memset(context.block + fill, 0, 64 - fill);
        compress(context.h, context.block, 1);
        fill = 0;
    }
    std::memset(context.block + fill, 0, 56 - fill);
    // The length is the message size in bits, high word first, as SHA-1 padding requires.
    storeBigEndian(static_cast<uint32_t>(bitLength >> 32), context.block + 56);
    storeBigEndian(static_cast<uint32_t>(bitLength), context.block + 60);
    compress(context.h, context.block, 1);
    context.fill = 0;
    // The digest area: H4 first, each word little-endian, i.e. the standard digest reversed.
    for (int word = 0; word < 5; ++word) {
        storeLittleEndian(context.h[4 - word], context.digest.data() + 4 * word);
    }
    // h and the digest area are kept; the destructor wipes the whole context.
    secureZero(context.block, sizeof(context.block));
}

Sha1Digest Sha1Of(const uint8_t* data, size_t length) {
    Sha1Context context;
    Sha1Init(context);
    Sha1Update(context, data, length);
    Sha1Final(context);
    // The digest is returned by value before the context's destructor wipes it.
    return context.digest;
}

}  // namespace sarvel
