#include "crypto/chacha20.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <vector>

#include "keystream_pieces.h"

namespace sarvel {
namespace {

// OpenSSL's ChaCha20 takes a 32-bit counter and a 96-bit nonce; with the counter starting
// at 0 and a nonce whose first word is 0, its keystream is ours for the first 256 GiB.
std::vector<uint8_t> OpenSslKeystream(const uint8_t key[32], uint64_t nonce, size_t length) {
    uint8_t iv[16] = {};
    for (int i = 0; i < 8; ++i) iv[8 + i] = static_cast<uint8_t>(nonce >> (8 * i));
    return testing::EvpKeystream(EVP_chacha20(), key, iv, length);
}

// Pieces of every size, across batch boundaries, continue one keystream, with the block
// function this machine picks and with the portable one.
TEST(ChaCha20, MatchesOpenSslAcrossPieces) {
    std::mt19937_64 rng(42);
    for (int round = 0; round < 20; ++round) {
        const ChaChaKernels kernels = round % 2 ? ChaChaKernels::Portable : ChaChaKernels::Fastest;
        uint8_t key[32];
        for (auto& b : key) b = static_cast<uint8_t>(rng());
        const uint64_t nonce = rng();
        ChaCha20 stream;
        stream.SetKey(key, nonce, kernels);
        const std::vector<uint8_t> got =
            testing::FillInPieces(stream, {1, 63, 512, 1000, 0, 4096, 7, 65536});
        ASSERT_EQ(got, OpenSslKeystream(key, nonce, got.size())) << "round " << round;
    }
}

}  // namespace
}  // namespace sarvel
