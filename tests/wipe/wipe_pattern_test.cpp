#include "wipe/wipe_pattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "crypto/aes_ctr.h"
#include "crypto/chacha20.h"
#include "keystream_pieces.h"
#include "wipe/wipe_pattern_feed.h"

namespace sarvel {
namespace {

// The keystream the pattern must be under this key: AES-128-CTR where the processor has
// the AES instructions (key, then first counter block), ChaCha20 elsewhere.
std::vector<uint8_t> ReferencePattern(const WipePattern::Key& key, size_t length) {
    std::vector<uint8_t> out(length);
    if (AesCtr::Supported()) {
        AesCtr aes;
        aes.SetKey(key.data(), key.data() + 16);
        aes.Fill(length, out.data());
    } else {
        ChaCha20 chacha;
        chacha.SetKey(key.data(), 0);
        chacha.Fill(length, out.data());
    }
    return out;
}

// The pattern is one keystream under 32 key bytes drawn from the general generator,
// whatever the lengths of the pieces asked for; two runs get different keys.
TEST(WipePattern, OneKeystreamKeyedFromTheGeneralGenerator) {
    GeneralRandom keys(99);
    WipePattern::Key key{};
    for (auto& b : key) b = static_cast<uint8_t>(keys.Next(256));
    const std::vector<uint8_t> expected = ReferencePattern(key, 8192 + 4095 + 1 + 2 + 777);

    GeneralRandom random(99);
    WipePattern pattern(random);
    EXPECT_EQ(testing::FillInPieces(pattern, {8192, 4095, 1, 0, 2, 777}), expected);

    WipePattern next(random);
    std::vector<uint8_t> other(64);
    next.Fill(other.size(), other.data());
    EXPECT_NE(other, std::vector<uint8_t>(expected.begin(), expected.begin() + 64));
}

// The feed hands out the pattern slab by slab, in order, never the same bytes twice: a piece
// that does not fit in what is left of a slab starts the next one.
TEST(WipePatternFeed, HandsOutThePatternInOrderWithoutReuse) {
    constexpr size_t kSlab = WipePatternFeed::kSlab;
    GeneralRandom keys(7);
    WipePattern reference(keys);
    std::vector<uint8_t> expected(kSlab * (WipePatternFeed::kSlabs + 3));
    for (size_t at = 0; at < expected.size(); at += kSlab) reference.Fill(kSlab, &expected[at]);

    GeneralRandom random(7);
    WipePatternFeed feed(random);
    size_t slab = 0, offset = 0;
    for (const size_t length : {size_t{8192}, size_t{5000}, kSlab, size_t{1}, size_t{60000},
                                size_t{8192}, size_t{8192}, kSlab, size_t{3}}) {
        if (offset + length > kSlab || offset == 0) {
            if (offset != 0) ++slab;
            offset = 0;
        }
        const uint8_t* bytes = feed.Next(length);
        const std::vector<uint8_t> got(bytes, bytes + length);
        const auto from = expected.begin() + static_cast<std::ptrdiff_t>(slab * kSlab + offset);
        ASSERT_EQ(got, std::vector<uint8_t>(from, from + static_cast<std::ptrdiff_t>(length)))
            << "piece of " << length << " in slab " << slab;
        offset += length;
    }
}

// A run that stops early ends the generator while it waits for room, and one that never wrote
// never started it.
TEST(WipePatternFeed, StopsWhileTheGeneratorWaits) {
    GeneralRandom random(8);
    {
        WipePatternFeed feed(random);
        feed.Next(8192);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it fill every slab
    }
    { WipePatternFeed unused(random); }
}

}  // namespace
}  // namespace sarvel
