#include "wipe/wipe_pattern.h"

#include "platform/secure_memory.h"

namespace sarvel {

WipePattern::WipePattern(GeneralRandom& random) {
    Key key{};
    for (auto& byte : key) byte = static_cast<uint8_t>(random.Next(256));
    stream_.SetKey(key.data(), 0);
    secureZero(key.data(), key.size());
}

WipePattern::WipePattern(const Key& key) {
    stream_.SetKey(key.data(), 0);
}

}  // namespace sarvel
