/*
 * Checks each CRC-32 update path against check values and against zlib. Each path takes and
 * returns the running register, starting from kCrc32Start. Complementing the result gives the
 * checksum, and passing the uncomplemented register to a later call continues the same message.
 */
#include "crypto/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/crc32_internal.h"

namespace sarvel {
namespace {

using UpdateFn = uint32_t (*)(uint32_t, const uint8_t*, size_t);

std::vector<std::pair<const char*, UpdateFn>> Paths() {
    std::vector<std::pair<const char*, UpdateFn>> paths = {
        {"bytewise", &crc32_detail::UpdateBytewise},
        {"sliced", &crc32_detail::UpdateSliced},
        {"dispatched", &Crc32Update},
    };
    // The carry-less multiply path is added only where ClmulAvailable says yes; otherwise a note
    // is logged.
    if (crc32_detail::ClmulAvailable()) {
        paths.push_back({"clmul", &crc32_detail::UpdateClmul});
    } else {
        GTEST_LOG_(INFO) << "no carry-less multiply here: the folding path is not checked";
    }
    return paths;
}

TEST(Crc32, PublishedCheckValues) {
    const std::string digits = "123456789";
    const std::vector<uint8_t> zeros(1 << 20, 0);
    for (const auto& [name, update] : Paths()) {
        EXPECT_EQ(~update(kCrc32Start, reinterpret_cast<const uint8_t*>(digits.data()), 9),
                  0xCBF43926u)
            << name;
        // With a null pointer and length 0, this checksum is 0 only if the start register comes
        // back unchanged and is all ones.
        EXPECT_EQ(~update(kCrc32Start, nullptr, 0), 0u) << name;
        EXPECT_EQ(~update(kCrc32Start, zeros.data(), zeros.size()), 0xA738EA1Cu) << name;
    }
    EXPECT_EQ(Crc32Of(reinterpret_cast<const uint8_t*>(digits.data()), 9), 0xCBF43926u);
}

// Every path against zlib on random data of every length around the folding thresholds,
// at unaligned starts, and continued from one call into the next.
TEST(Crc32, EveryPathMatchesZlibAcrossLengthsAndSplits) {
    std::mt19937 rng(42);
    std::vector<uint8_t> data(70000);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (int n = 0; n < 40; ++n) lengths.push_back(rng() % 65536);
    for (const auto& [name, update] : Paths()) {
        for (size_t length : lengths) {
            const size_t offset = rng() % 16;
            const uint8_t* p = data.data() + offset;
            // zlib's crc32 starting from 0 gives the finished checksum, so it is compared with the
            // complemented register.
            const uint32_t expected = static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(length)));
            ASSERT_EQ(~update(kCrc32Start, p, length), expected) << name << " length " << length;
            // For length 0 the modulo is skipped, because rng() % 0 would divide by zero.
            const size_t split = length ? rng() % length : 0;
            const uint32_t reg = update(update(kCrc32Start, p, split), p + split, length - split);
            ASSERT_EQ(~reg, expected) << name << " length " << length << " split " << split;
        }
    }
}

}  // namespace
}  // namespace sarvel
