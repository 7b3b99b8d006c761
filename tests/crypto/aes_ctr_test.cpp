#include "crypto/aes_ctr.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <vector>

#include "keystream_pieces.h"

namespace sarvel {
namespace {

std::vector<uint8_t> FromHex(const char* hex) {
    std::vector<uint8_t> out;
    for (; hex[0] && hex[1]; hex += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex, 2), nullptr, 16)));
    }
    return out;
}

// The published CTR-AES128 example: the keystream xored with its plaintext gives its
// ciphertext.
TEST(AesCtr, PublishedVector) {
    if (!AesCtr::Supported()) GTEST_SKIP() << "no AES instructions on this processor";
    const auto key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const auto counter = FromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    const auto plain = FromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const auto cipher = FromHex(
        "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
        "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee");
    AesCtr stream;
    stream.SetKey(key.data(), counter.data());
    std::vector<uint8_t> got(plain.size());
    stream.Fill(got.size(), got.data());
    for (size_t i = 0; i < got.size(); ++i) got[i] ^= plain[i];
    EXPECT_EQ(got, cipher);
}

// Pieces of every size continue one keystream, also where the counter's low half wraps
// into its high half and where the whole counter wraps to zero.
TEST(AesCtr, MatchesOpenSslAcrossPiecesAndCarries) {
    if (!AesCtr::Supported()) GTEST_SKIP() << "no AES instructions on this processor";
    std::mt19937_64 rng(5);
    for (int round = 0; round < 6; ++round) {
        uint8_t key[16], counter[16];
        for (auto& b : key) b = static_cast<uint8_t>(rng());
        for (auto& b : counter) b = static_cast<uint8_t>(rng());
        if (round >= 2) {  // a few blocks before the low half wraps
            for (int i = 8; i < 16; ++i) counter[i] = 0xFF;
            counter[15] = static_cast<uint8_t>(0xFF - round);
        }
        if (round == 5) {
            for (auto& b : counter) b = 0xFF;
        }
        AesCtr stream;
        stream.SetKey(key, counter);
        const std::vector<uint8_t> got =
            testing::FillInPieces(stream, {1, 15, 128, 0, 1000, 4096, 7, 65536});
        EXPECT_EQ(got, testing::EvpKeystream(EVP_aes_128_ctr(), key, counter, got.size()))
            << "round " << round;
    }
}

}  // namespace
}  // namespace sarvel
