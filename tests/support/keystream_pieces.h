#pragma once
// Reading a keystream generator in pieces of mixed sizes, as its callers do, and the
// keystream OpenSSL makes for the same cipher to compare it with.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace sarvel::testing {

// The bytes stream.Fill hands out for these pieces, one after the other.
template <typename Stream>
std::vector<uint8_t> FillInPieces(Stream& stream, std::initializer_list<size_t> pieces) {
    std::vector<uint8_t> got;
    for (const size_t piece : pieces) {
        std::vector<uint8_t> part(piece);
        stream.Fill(piece, part.data());
        got.insert(got.end(), part.begin(), part.end());
    }
    return got;
}

// length bytes of OpenSSL's keystream of cipher under this key and IV (zeros enciphered).
inline std::vector<uint8_t> EvpKeystream(const EVP_CIPHER* cipher, const uint8_t* key,
                                         const uint8_t* iv, size_t length) {
    std::vector<uint8_t> zeros(length), out(length);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(ctx, cipher, nullptr, key, iv), 1);
    EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &n, zeros.data(), static_cast<int>(length)), 1);
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

}  // namespace sarvel::testing
