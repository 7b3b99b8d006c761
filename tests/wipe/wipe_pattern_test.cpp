#include "wipe/wipe_pattern.h"

#include <gtest/gtest.h>

#include <vector>

#include "crypto/pc1.h"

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

}  // namespace
}  // namespace sarvel
