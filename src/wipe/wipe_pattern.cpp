/*
 * Keys the wipe keystream from 32 bytes drawn from the general generator, or from a given key, for
 * whichever cipher useAes_ chose, and zeroes the drawn copy once it has been used.
 */
#include "wipe/wipe_pattern.h"

#include "platform/secure_memory.h"

namespace sarvel {

WipePattern::WipePattern(GeneralRandom& random) {
    Key key{};
    for (auto& byte : key) byte = static_cast<uint8_t>(random.Next(256));
    SetKey(key);
    secureZero(key.data(), key.size());
}

WipePattern::WipePattern(const Key& key) {
    SetKey(key);
}

void WipePattern::SetKey(const Key& key) {
    if (useAes_) {
        aes_.SetKey(key.data(), key.data() + 16);
    } else {
        chacha_.SetKey(key.data(), 0);
    }
}

}  // namespace sarvel
