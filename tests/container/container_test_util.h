#pragma once
// Shared pieces of the container tests: a scratch folder, file helpers, an encryption helper
// over the recording fake, and an independent decoder built on OpenSSL that knows only the
// documented layout, key and IV rules (never our own reader or ciphers).

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/sha.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "container/container_format.h"
#include "container/encrypt_engine.h"
#include "recording_interaction.h"

namespace sarvel::testing {

using Bytes = std::vector<uint8_t>;

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qex-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp");
        path_ = buffer.data();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    // Names of the files in the folder (or in another one), sorted.
    std::vector<std::string> listing() const { return Listing(path_); }
    static std::vector<std::string> Listing(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
};

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, Bytes(text.begin(), text.end()));
}

// Reproducible bytes: incompressible for seed != 0 patterns, compressible with a small period.
inline Bytes PatternBytes(size_t n, uint32_t seed, size_t period = 0) {
    Bytes out(n);
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        if (period) {
            out[i] = static_cast<uint8_t>("the quick brown fox "[i % (period < 20 ? period : 20)]);
        } else {
            x = x * 1664525u + 1013904223u;
            out[i] = static_cast<uint8_t>(x >> 24);
        }
    }
    return out;
}

// The standard (big-endian) SHA-1 of data.
inline Bytes StandardSha1(const Bytes& data) {
    Bytes out(20);
    SHA1(data.data(), data.size(), out.data());
    return out;
}

// Independent CBC / RC4 of the container's ciphers through OpenSSL.
class Oracle {
  public:
    Oracle() {
        legacy_ = OSSL_PROVIDER_load(nullptr, "legacy");
        default_ = OSSL_PROVIDER_load(nullptr, "default");
    }
    ~Oracle() {
        if (legacy_) OSSL_PROVIDER_unload(legacy_);
        if (default_) OSSL_PROVIDER_unload(default_);
    }

    // Key material from the standard digest of password + salt (Blowfish: the digest as the
    // key bytes; CAST: the first 16 bytes of the reversed digest; PC1: its first 5).
    void keyFromPassword(Algorithm algorithm, const std::string& password, const uint8_t salt[5]) {
        Bytes message(password.begin(), password.end());
        message.insert(message.end(), salt, salt + 5);
        keyFromStandardDigest(algorithm, StandardSha1(message));
    }

    void keyFromStandardDigest(Algorithm algorithm, const Bytes& standard) {
        algorithm_ = algorithm;
        Bytes reversed(standard.rbegin(), standard.rend());
        pc1Secret_.assign(reversed.begin(), reversed.begin() + 5);
        castKey_.assign(reversed.begin(), reversed.begin() + 16);
        blowfishKey_ = standard;
        if (algorithm == Algorithm::Cascade) {
            // The Cascade CAST key: the reversed digest of the Blowfish key bytes as they lie
            // in the context (word j little-endian = Hj).
            Bytes lying(20);
            for (int j = 0; j < 5; ++j) {
                for (int b = 0; b < 4; ++b) lying[4 * j + b] = standard[4 * j + 3 - b];
            }
            Bytes d = StandardSha1(lying);
            Bytes dr(d.rbegin(), d.rend());
            castKey_.assign(dr.begin(), dr.begin() + 16);
        }
    }

    // The stored IV bytes as ordinary CBC sees them on the first block.
    static Bytes EffectiveIv(const uint8_t iv[8]) {
        return Bytes{iv[3], iv[2], iv[1], iv[0], iv[7], iv[6], iv[5], iv[4]};
    }

    // CAST and Blowfish go through OpenSSL's own CBC with the effective IV; Cascade, which no
    // library offers, chains the two ECB ciphers by hand.
    Bytes decrypt(const uint8_t iv[8], const Bytes& data) const { return cipher(iv, data, false); }
    Bytes encrypt(const uint8_t iv[8], const Bytes& data) const { return cipher(iv, data, true); }

    // The 16-bit verifier as the header stores it.
    uint16_t checkValue(const uint8_t iv[8]) const {
        if (algorithm_ == Algorithm::Pc1) {
            Bytes ks = rc4(iv, Bytes(10002, 0), 0);
            return static_cast<uint16_t>(ks[10000] | (ks[10001] << 8));
        }
        Bytes out = encrypt(iv, Bytes(8, 0));
        return static_cast<uint16_t>(out[6] << 8 | out[7]);
    }

  private:
    Bytes rc4(const uint8_t iv[8], const Bytes& data, int) const {
        Bytes key(iv, iv + 5);
        key.insert(key.end(), pc1Secret_.begin(), pc1Secret_.end());
        return run(EVP_rc4(), key, data, true, 10);
    }
    Bytes cipher(const uint8_t iv[8], const Bytes& data, bool encrypt) const {
        if (algorithm_ == Algorithm::Pc1) return rc4(iv, data, 0);
        size_t whole = data.size() / 8 * 8;
        Bytes head(data.begin(), data.begin() + static_cast<long>(whole));
        Bytes out;
        Bytes effective = EffectiveIv(iv);
        if (algorithm_ == Algorithm::Cast) {
            out = run(EVP_cast5_cbc(), castKey_, head, encrypt, 16, effective.data());
        } else if (algorithm_ == Algorithm::Blowfish) {
            out = run(EVP_bf_cbc(), blowfishKey_, head, encrypt, 20, effective.data());
        } else {
            out = cascade(effective, head, encrypt);
        }
        out.insert(out.end(), data.begin() + static_cast<long>(whole), data.end());
        return out;
    }
    Bytes cascade(Bytes chain, const Bytes& data, bool encrypt) const {
        Ecb bf(EVP_bf_ecb(), blowfishKey_, 20, encrypt);
        Ecb cast(EVP_cast5_ecb(), castKey_, 16, encrypt);
        Bytes out(data.size());
        for (size_t at = 0; at < data.size(); at += 8) {
            uint8_t block[8], mid[8], res[8];
            std::memcpy(block, &data[at], 8);
            if (encrypt) {
                for (int i = 0; i < 8; ++i) block[i] ^= chain[i];
                bf.apply(block, mid);
                cast.apply(mid, res);
                chain.assign(res, res + 8);
            } else {
                cast.apply(block, mid);
                bf.apply(mid, res);
                for (int i = 0; i < 8; ++i) res[i] ^= chain[i];
                chain.assign(block, block + 8);
            }
            std::memcpy(&out[at], res, 8);
        }
        return out;
    }
    struct Ecb {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        Ecb(const EVP_CIPHER* cipher, const Bytes& key, int keyLength, bool encrypt) {
            EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0);
            EVP_CIPHER_CTX_set_key_length(ctx, keyLength);
            EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), nullptr, encrypt ? 1 : 0);
            EVP_CIPHER_CTX_set_padding(ctx, 0);
        }
        ~Ecb() { EVP_CIPHER_CTX_free(ctx); }
        void apply(const uint8_t in[8], uint8_t out[8]) {
            int n = 0;
            if (!EVP_CipherUpdate(ctx, out, &n, in, 8) || n != 8)
                throw std::runtime_error("OpenSSL ECB failed");
        }
    };
    static Bytes run(const EVP_CIPHER* cipher, const Bytes& key, const Bytes& in, bool encrypt,
                     int keyLength, const uint8_t* iv = nullptr) {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        Bytes out(in.size() + 16);
        int n1 = 0, n2 = 0;
        bool ok = EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0) &&
                  EVP_CIPHER_CTX_set_key_length(ctx, keyLength) &&
                  EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), iv, encrypt ? 1 : 0) &&
                  EVP_CIPHER_CTX_set_padding(ctx, 0) &&
                  EVP_CipherUpdate(ctx, out.data(), &n1, in.data(), static_cast<int>(in.size())) &&
                  EVP_CipherFinal_ex(ctx, out.data() + n1, &n2);
        EVP_CIPHER_CTX_free(ctx);
        if (!ok) throw std::runtime_error("OpenSSL cipher failed");
        out.resize(static_cast<size_t>(n1 + n2));
        return out;
    }

    OSSL_PROVIDER* legacy_ = nullptr;
    OSSL_PROVIDER* default_ = nullptr;
    Algorithm algorithm_ = Algorithm::Pc1;
    Bytes pc1Secret_, castKey_, blowfishKey_;
};

inline constexpr Algorithm kAllAlgorithms[] = {Algorithm::Pc1, Algorithm::Cast, Algorithm::Blowfish,
                                               Algorithm::Cascade};

}  // namespace sarvel::testing
