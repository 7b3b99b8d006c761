/*
 * Derives the CAST-128 masking and rotation subkeys from a 16-byte key using the key-schedule
 * boxes S5..S8. Cast128KeySetup packs the key into four big-endian words and runs schedulePass
 * twice on the same working words. The first call writes the masking subkeys. The second continues
 * from where the first left the words and yields values whose low five bits become the rotation
 * subkeys. Working copies of key material are wiped before returning.
 */
#include "crypto/cast128.h"

#include "platform/secure_memory.h"

namespace sarvel {

namespace {

const uint32_t* const S5 = kCast128SBoxes[4];
const uint32_t* const S6 = kCast128SBoxes[5];
const uint32_t* const S7 = kCast128SBoxes[6];
const uint32_t* const S8 = kCast128SBoxes[7];

// Sixteen key bytes held as four big-endian words, addressed by byte.
struct KeyBytes {
    uint32_t w[4];
    // Byte n comes from word n / 4, counting from that word's most significant byte: for n = 5 it
    // is word 1 shifted right by 16, its second byte from the top.
    uint8_t operator[](int n) const {
        return static_cast<uint8_t>(w[n >> 2] >> (24 - 8 * (n & 3)));
    }
};

// One pass of the schedule: 16 subkeys, updating x as it goes. The full schedule runs two
// passes; the first gives Km1..Km16, the second the rotation keys.
void schedulePass(KeyBytes& x, uint32_t k[16]) {
    KeyBytes z;
    // Each half derives z from x and four subkeys from z, then a new x from z and four subkeys
    // from x; the two halves read different byte positions, and x is left changed for the next
    // call.
    for (int half = 0; half < 2; ++half) {
        z.w[0] = x.w[0] ^ S5[x[13]] ^ S6[x[15]] ^ S7[x[12]] ^ S8[x[14]] ^ S7[x[8]];
        z.w[1] = x.w[2] ^ S5[z[0]] ^ S6[z[2]] ^ S7[z[1]] ^ S8[z[3]] ^ S8[x[10]];
        z.w[2] = x.w[3] ^ S5[z[7]] ^ S6[z[6]] ^ S7[z[5]] ^ S8[z[4]] ^ S5[x[9]];
        z.w[3] = x.w[1] ^ S5[z[10]] ^ S6[z[9]] ^ S7[z[11]] ^ S8[z[8]] ^ S6[x[11]];
        // Half 0 fills k[0..7] and half 1 fills k[8..15].
        uint32_t* out = k + 8 * half;
        if (half == 0) {
            out[0] = S5[z[8]] ^ S6[z[9]] ^ S7[z[7]] ^ S8[z[6]] ^ S5[z[2]];
            out[1] = S5[z[10]] ^ S6[z[11]] ^ S7[z[5]] ^ S8[z[4]] ^ S6[z[6]];
            out[2] = S5[z[12]] ^ S6[z[13]] ^ S7[z[3]] ^ S8[z[2]] ^ S7[z[9]];
            out[3] = S5[z[14]] ^ S6[z[15]] ^ S7[z[1]] ^ S8[z[0]] ^ S8[z[12]];
        } else {
            out[0] = S5[z[3]] ^ S6[z[2]] ^ S7[z[12]] ^ S8[z[13]] ^ S5[z[9]];
            out[1] = S5[z[1]] ^ S6[z[0]] ^ S7[z[14]] ^ S8[z[15]] ^ S6[z[12]];
            out[2] = S5[z[7]] ^ S6[z[6]] ^ S7[z[8]] ^ S8[z[9]] ^ S7[z[2]];
            out[3] = S5[z[5]] ^ S6[z[4]] ^ S7[z[10]] ^ S8[z[11]] ^ S8[z[6]];
        }
        x.w[0] = z.w[2] ^ S5[z[5]] ^ S6[z[7]] ^ S7[z[4]] ^ S8[z[6]] ^ S7[z[0]];
        x.w[1] = z.w[0] ^ S5[x[0]] ^ S6[x[2]] ^ S7[x[1]] ^ S8[x[3]] ^ S8[z[2]];
        x.w[2] = z.w[1] ^ S5[x[7]] ^ S6[x[6]] ^ S7[x[5]] ^ S8[x[4]] ^ S5[z[1]];
        x.w[3] = z.w[3] ^ S5[x[10]] ^ S6[x[9]] ^ S7[x[11]] ^ S8[x[8]] ^ S6[z[3]];
        if (half == 0) {
            out[4] = S5[x[3]] ^ S6[x[2]] ^ S7[x[12]] ^ S8[x[13]] ^ S5[x[8]];
            out[5] = S5[x[1]] ^ S6[x[0]] ^ S7[x[14]] ^ S8[x[15]] ^ S6[x[13]];
            out[6] = S5[x[7]] ^ S6[x[6]] ^ S7[x[8]] ^ S8[x[9]] ^ S7[x[3]];
            out[7] = S5[x[5]] ^ S6[x[4]] ^ S7[x[10]] ^ S8[x[11]] ^ S8[x[7]];
        } else {
            out[4] = S5[x[8]] ^ S6[x[9]] ^ S7[x[7]] ^ S8[x[6]] ^ S5[x[3]];
            out[5] = S5[x[10]] ^ S6[x[11]] ^ S7[x[5]] ^ S8[x[4]] ^ S6[x[7]];
            out[6] = S5[x[12]] ^ S6[x[13]] ^ S7[x[3]] ^ S8[x[2]] ^ S7[x[8]];
            out[7] = S5[x[14]] ^ S6[x[15]] ^ S7[x[1]] ^ S8[x[0]] ^ S8[x[13]];
        }
    }
    secureZero(&z, sizeof(z));
}

}  // namespace

void Cast128KeySetup(Cast128Schedule& schedule, const uint8_t key[16]) {
    KeyBytes x;
    for (int n = 0; n < 4; ++n) {
        x.w[n] = (uint32_t{key[4 * n]} << 24) | (uint32_t{key[4 * n + 1]} << 16) |
                 (uint32_t{key[4 * n + 2]} << 8) | key[4 * n + 3];
    }
    uint32_t rotations[16];
    // Order matters: the second pass must start from x as the first pass left it, not from the
    // packed key.
    schedulePass(x, schedule.Km);
    schedulePass(x, rotations);
    for (int n = 0; n < 16; ++n) {
        // Only the low five bits are used as a rotation; the two shifted copies add 16 and 8
        // modulo 32, so Kr = 20 gives 4 and 28.
        schedule.Kr[n] = static_cast<uint8_t>(rotations[n] & 31);
        schedule.rotation16[n] = static_cast<uint8_t>((schedule.Kr[n] + 16) & 31);
        schedule.rotation8[n] = static_cast<uint8_t>((schedule.Kr[n] + 8) & 31);
    }
    secureZero(&x, sizeof(x));
    secureZero(rotations, sizeof(rotations));
}

}  // namespace sarvel
