/*
 * Builds a Blowfish key schedule. It loads the starting P and S tables, the standard ones or the
 * legacy congruential ones, and XORs the key into P. It then enciphers a running block that starts
 * at zero and writes each result over the next two table entries. Each encipherment already uses
 * the entries replaced before it, so the order of replacement sets the schedule.
 */
#include "crypto/blowfish.h"

#include <cstring>

#include "crypto/blowfish_tables.h"

namespace sarvel {

void BlowfishLegacyInitialTables(BlowfishSchedule& schedule) {
    uint32_t x = 0xFFFFFFFFu;
    auto next = [&x] {
        // Unsigned arithmetic wraps modulo 2^32. The first value written is 0xFFFFFFFF * 134775813
        // + 1 taken mod 2^32, not x(0) itself.
        x = x * 134775813u + 1u;
        return x;
    };
    for (uint32_t& word : schedule.P) word = next();
    for (auto& box : schedule.S) {
        for (uint32_t& word : box) word = next();
    }
}

void BlowfishKeySetup(BlowfishSchedule& schedule, const uint8_t key[20], bool legacy) {
    if (legacy) {
        BlowfishLegacyInitialTables(schedule);
    } else {
        std::memcpy(schedule.P, kBlowfishInitialP, sizeof(schedule.P));
        std::memcpy(schedule.S, kBlowfishInitialS, sizeof(schedule.S));
    }
    for (int i = 0; i < 18; ++i) {
        // i % 5 cycles the five key words, so P[5], P[10] and P[15] take word 0 again.
        const uint8_t* word = key + 4 * (i % 5);
        schedule.P[i] ^= uint32_t{word[0]} | (uint32_t{word[1]} << 8) | (uint32_t{word[2]} << 16) |
                         (uint32_t{word[3]} << 24);
    }
    uint32_t left = 0;
    uint32_t right = 0;
    // left and right carry on from block to block; 9 encipherments fill P and 512 fill the
    // S-boxes.
    for (int i = 0; i < 18; i += 2) {
        BlowfishEncryptBlock(schedule, left, right);
        schedule.P[i] = left;
        schedule.P[i + 1] = right;
    }
    for (auto& box : schedule.S) {
        for (int i = 0; i < 256; i += 2) {
            BlowfishEncryptBlock(schedule, left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

}  // namespace sarvel
