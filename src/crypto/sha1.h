#pragma once
// SHA-1 with the digest kept in reversed byte order: the digest area holds H4, H3, H2, H1,
// H0, each as a little-endian word, so read as one little-endian 160-bit number it equals
// the standard digest read big-endian. Every key derivation uses that form.

#include <array>
#include <cstddef>
#include <cstdint>

namespace sarvel {

using Sha1Digest = std::array<uint8_t, 20>;

struct Sha1Context {
    uint32_t h[5] = {};
    uint8_t block[64] = {};
    uint32_t fill = 0;    // bytes waiting in block (0..63 between calls)
    uint64_t length = 0;  // bytes hashed so far; 64 bits so that huge inputs stay correct
    Sha1Digest digest{};  // the digest area: result of the last Sha1Final
    ~Sha1Context();
};

void Sha1Init(Sha1Context& context);
void Sha1Update(Sha1Context& context, const uint8_t* data, size_t length);
void Sha1Final(Sha1Context& context);

// Convenience: the digest area of one message.
Sha1Digest Sha1Of(const uint8_t* data, size_t length);

}  // namespace sarvel
