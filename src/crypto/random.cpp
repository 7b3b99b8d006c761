/*
 * Implements the clock-seeded linear congruential generator and the pool generator. The pool
 * generator fills 20 bytes from the general generator, XORs in getrandom bytes, hashes them with
 * SHA-1 and keys a PC1 keystream once, on its first request.
 */
#include "crypto/random.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "crypto/sha1.h"
#include "platform/secure_memory.h"

namespace sarvel {

GeneralRandom GeneralRandom::FromClock() {
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    // Milliseconds since UTC midnight are at most 86,399,999, so the count fits the 32-bit seed.
    const auto sinceMidnight = now - floor<days>(now);  // system_clock counts UTC
    return GeneralRandom(static_cast<uint32_t>(sinceMidnight.count()));
}

uint32_t GeneralRandom::Next(uint32_t n) {
    seed = seed * 134775813u + 1u;
    // Multiplying by n and keeping the high word scales seed into 0..n-1; for n = 256 the result
    // is the top byte of seed.
    return static_cast<uint32_t>((uint64_t{n} * seed) >> 32);
}

void GeneralRandom::Fill(uint8_t* out, size_t count) {
    for (size_t n = 0; n < count; ++n) out[n] = Byte();
}

void SystemEntropy::CollectEntropy(std::array<uint8_t, 20>& pool) {
    uint8_t fresh[20];
    size_t got = 0;
    while (got < sizeof(fresh)) {
        // getrandom may return fewer bytes than asked or be interrupted (EINTR); the loop keeps
        // asking until all 20 arrive.
        const ssize_t n = getrandom(fresh + got, sizeof(fresh) - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            // Without the system's random source there is nothing to seed keys from; carrying
            // on with the clock-seeded pool alone would hand out guessable keys.
            std::fputs("sarvel: the system random source is unavailable\n", stderr);
            std::abort();
        }
    }
    for (size_t n = 0; n < pool.size(); ++n) pool[n] ^= fresh[n];
    secureZero(fresh, sizeof(fresh));
}

void PoolRandom::Seed() {
    std::array<uint8_t, 20> pool;
    for (auto& byte : pool) byte = general_.Byte();
    collector_.CollectEntropy(pool);
    Sha1Digest digest = Sha1Of(pool.data(), pool.size());
    // Only the first 10 bytes of the digest area key PC1.
    state_.Pc1SetKey(std::span<const uint8_t, 10>(digest.data(), 10));
    seeded_ = true;
    secureZero(pool.data(), pool.size());
    secureZero(digest.data(), digest.size());
}

void PoolRandom::PoolRandomBytes(size_t count, uint8_t* buffer) {
    if (!seeded_) Seed();
    state_.Pc1Fill(count, buffer);
}

}  // namespace sarvel
