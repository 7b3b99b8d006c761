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
    CipherContext context;
    std::copy(key.begin(), key.end(), context.BlowfishKey.begin());
    context.CascadeSetKey();
    const auto digestArea = ReversedSha1(key.data(), key.size());
    EXPECT_EQ(ToHex(context.CastKey), ToHex(digestArea.data(), 16));
}

// Each block is CAST-128 (derived key) of Blowfish of (block xor register), one chain for both.
TEST(Cascade, CbcMatchesOpenSslBlowfishThenCast) {
    CbcCase c{
        "cascade",
        20,
        false,
        [](CipherContext& ctx, const uint8_t* key) {
            std::copy(key, key + 20, ctx.BlowfishKey.begin());
            ctx.CascadeSetKey();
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
