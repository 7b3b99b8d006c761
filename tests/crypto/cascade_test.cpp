#include <gtest/gtest.h>

#include "cipher_oracles.h"
#include "crypto/cipher_context.h"
#include "test_hex.h"

namespace sarvel {
namespace {

using namespace sarvel::testing;

TEST(Cascade, CastKeyIsTheDigestAreaOfTheBlowfishKeyBytes) {
    std::mt19937 rng(3);
    const auto key = RandomBytes(rng, 20);
    const auto digestArea = ReversedSha1(key.data(), key.size());
    // One block from a zero register: Cascade equals Blowfish under the key, then CAST-128
    // under the digest area.
    CipherContext cascade, blowfish, cast;
    cascade.CascadeSetKey(std::span<const uint8_t, 20>(key.data(), 20));
    blowfish.BlowfishSetKey(std::span<const uint8_t, 20>(key.data(), 20), false);
    cast.CastSetKey(std::span<const uint8_t, 16>(digestArea.data(), 16));
    const uint8_t iv[8] = {};
    const auto block = RandomBytes(rng, 8);
    auto viaCascade = block, viaBoth = block;
    cascade.SetChain(iv);
    cascade.CascadeEncryptCbc(8, viaCascade.data());
    blowfish.SetChain(iv);
    blowfish.BlowfishEncryptCbc(false, 8, viaBoth.data());
    cast.SetChain(iv);
    cast.CastEncryptCbc(8, viaBoth.data());
    EXPECT_EQ(ToHex(viaCascade.data(), 8), ToHex(viaBoth.data(), 8));
}

// Each block is CAST-128 (derived key) of Blowfish of (block xor register), one chain for both.
TEST(Cascade, CbcMatchesOpenSslBlowfishThenCast) {
    CbcCase c{
        "cascade",
        20,
        false,
        [](CipherContext& ctx, const uint8_t* key) {
            ctx.CascadeSetKey(std::span<const uint8_t, 20>(key, 20));
        },
        [](CipherContext& ctx, size_t n, uint8_t* p) { ctx.CascadeEncryptCbc(n, p); },
        [](CipherContext& ctx, size_t n, uint8_t* p) { ctx.CascadeDecryptCbc(n, p); },
        [](const uint8_t* key, const uint8_t iv[8], uint8_t* data, size_t length, bool encrypt) {
            ReferenceCbc(CascadeOracle(key), encrypt, false, iv, data, length);
        }};
    CheckCbcAgainstReference(c, 31, 80);
}

}  // namespace
}  // namespace sarvel
