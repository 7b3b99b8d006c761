#pragma once
// Shared helpers of the key tests: a scratch folder, keys made quickly from the built-in
// prime table, and GMP views of key numbers (GMP is the independent oracle here).

#include <gmp.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>

#include "keys/key_creation.h"
#include "keys/key_ring.h"
#include "recording_interaction.h"
#include "test_random.h"

namespace sarvel::testing {

class ScratchDir {
  public:
    explicit ScratchDir(const std::string& tag) {
        path_ =
            std::filesystem::temp_directory_path() /
            ("sarvel-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

// A key from table row (id & 0xFF) % 50, with the given key id and password, added to ring.
inline KeyRecord MakeTableKey(const std::string& ring, int bits, uint32_t keyId,
                              const std::string& password, const std::string& owner = "Test Key",
                              CivilDate expiry = {2099, 12, 31}) {
    std::deque<uint8_t> idBytes{static_cast<uint8_t>(keyId), static_cast<uint8_t>(keyId >> 8),
                                static_cast<uint8_t>(keyId >> 16),
                                static_cast<uint8_t>(keyId >> 24)};
    ScriptedRandom random(idBytes);
    RecordingInteraction ui;
    KeyRequest request;
    request.bits = bits;
    request.pregenerated = true;
    request.form.expiry = expiry;
    request.form.name = owner;
    request.form.password.assign(password);
    request.form.confirmation.assign(password);
    auto record = CreateKey(ring, request, random, ui);
    return record ? *record : KeyRecord{};
}

// A GMP integer holding a little-endian byte string.
class Mpz {
  public:
    Mpz() { mpz_init(v); }
    explicit Mpz(const uint8_t* bytes, size_t count) {
        mpz_init(v);
        mpz_import(v, count, -1, 1, 0, 0, bytes);
    }
    explicit Mpz(unsigned long value) { mpz_init_set_ui(v, value); }
    ~Mpz() { mpz_clear(v); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    // The value as count little-endian bytes.
    std::vector<uint8_t> bytes(size_t count) const {
        std::vector<uint8_t> out(count + 8, 0);
        size_t written = 0;
        mpz_export(out.data(), &written, -1, 1, 0, 0, v);
        out.resize(count);
        return out;
    }
    mpz_t v;
};

inline void PowMpz(Mpz& out, const Mpz& base, const Mpz& exponent, const Mpz& modulus) {
    mpz_powm(out.v, base.v, exponent.v, modulus.v);
}

}  // namespace sarvel::testing
