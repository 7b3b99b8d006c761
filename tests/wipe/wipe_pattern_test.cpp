#include "wipe/wipe_pattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "crypto/pc1.h"
#include "wipe/wipe_pattern_feed.h"

namespace sarvel {
namespace {

std::vector<uint8_t> Pc1Stream(const WipePattern::Key& key, size_t length) {
    Pc1State state;
    std::copy(key.begin(), key.end(), state.Pc1Key.begin());
    state.Pc1SetKey();
    std::vector<uint8_t> out(length);
    state.Pc1Fill(length, out.data());
    return out;
}

// Each half of every chunk continues its own PC1 keystream, whatever the chunk lengths.
TEST(WipePattern, HalvesContinueTwoPc1Keystreams) {
    const WipePattern::Key first{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const WipePattern::Key second{0xF0, 0, 0xFF, 0x80, 1, 1, 2, 3, 5, 8};
    WipePattern pattern(first, second);
    std::vector<uint8_t> lane0, lane1;
    for (const size_t length :
         {size_t{8192}, size_t{4095}, size_t{1}, size_t{0}, size_t{2}, size_t{777}}) {
        std::vector<uint8_t> chunk(length);
        pattern.Fill(length, chunk.data());
        const size_t split = length - length / 2;
        lane0.insert(lane0.end(), chunk.begin(),
                     chunk.begin() + static_cast<std::ptrdiff_t>(split));
        lane1.insert(lane1.end(), chunk.begin() + static_cast<std::ptrdiff_t>(split), chunk.end());
    }
    EXPECT_EQ(lane0, Pc1Stream(first, lane0.size()));
    EXPECT_EQ(lane1, Pc1Stream(second, lane1.size()));
}

TEST(WipePattern, KeysComeFromTheGeneralGeneratorInOrder) {
    GeneralRandom keys(99);
    WipePattern::Key first{}, second{};
    for (auto& b : first) b = static_cast<uint8_t>(keys.Next(256));
    for (auto& b : second) b = static_cast<uint8_t>(keys.Next(256));
    GeneralRandom random(99);
    WipePattern drawn(random);
    WipePattern given(first, second);
    std::vector<uint8_t> a(100), b(100);
    drawn.Fill(a.size(), a.data());
    given.Fill(b.size(), b.data());
    EXPECT_EQ(a, b);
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
