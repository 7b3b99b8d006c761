// Public-key operations against their peers, side by side in one run:
//  - key creation from a fresh prime search (group search, generator, public value, the record
//    added to a ring) at 512, 1024 and 1536 bits, against the `openssl genpkey -genparam`
//    command for DSA parameters with a 160-bit q (process start included);
//  - wrapping a session key for a 1536-bit recipient, signing and verifying, against the same
//    exponentiations (and SHA-1) done with GMP.
// Repetitions alternate between us and the peer and are reduced to medians; the table at the
// end gives both medians and the ratio ours / peer (below 1 means we are faster).
//
// Usage: keys_bench [RUNS] [--no-creation]   (RUNS per case, at least 10; default 11)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gmp.h>
#include <openssl/sha.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "keys/key_creation.h"
#include "keys/key_ring.h"
#include "keys/key_wrap.h"
#include "keys/signature.h"

// posix_spawnp below passes this environment on to the child.
extern char** environ;

namespace {

using namespace sarvel;
using Clock = std::chrono::steady_clock;

// Answers every message with Ok, lets progress continue, and declines every prompt.
class SilentInteraction : public Interaction {
  public:
    Reply message(Topic, Box, std::string_view, Buttons) override { return Reply::Ok; }
    bool progress(const Progress&) override { return true; }
    void progressEnd() override {}
    void pause(int) override {}
    std::optional<NewPassword> askNewPassword() override { return std::nullopt; }
    std::optional<SecureString> askPassword(std::string_view, bool) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseDirectory(std::string_view, std::string_view) override {
        return std::nullopt;
    }
};

// Xorshift generator with shifts 13, 7 and 17. The fixed starting state makes every run draw the
// same sequence.
class XorShift : public RandomBytes {
  public:
    void PoolRandomBytes(size_t count, uint8_t* buffer) override {
        for (size_t i = 0; i < count; ++i) {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 7;
            state_ ^= state_ << 17;
            // Each output byte is bits 32 to 39 of the state after one step.
            buffer[i] = static_cast<uint8_t>(state_ >> 32);
        }
    }

  private:
    uint64_t state_ = 0x243F6A8885A308D3ull;
};

double Seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// With an even count, the result is the mean of the two middle values, so {1, 2, 3, 4} gives 2.5.
// Both vectors from Compare hold runs ≥ 10 entries.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ours and peer hold median seconds per call.
struct Row {
    std::string name;
    double ours;
    double peer;
    std::string peerName;
};

// Runs both sides alternately, `runs` times each (each sample averaging `inner` calls).
Row Compare(const std::string& name, const std::string& peerName, int runs, int inner,
            const std::function<void()>& ours, const std::function<void()>& peer) {
    // a collects our samples and b the peer's.
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        // Times inner calls as one batch and divides by inner. For example, 20 calls taking 10 ms
        // give 0.5 ms per call.
        auto sample = [inner](const std::function<void()>& f) {
            return Seconds([&] {
                       for (int j = 0; j < inner; ++j) f();
                   }) /
                   inner;
        };
        // Swapping which side runs first on every round spreads order effects, such as a warm
        // cache, evenly over both sides.
        if (i % 2 == 0) {
            a.push_back(sample(ours));
            b.push_back(sample(peer));
        } else {
            b.push_back(sample(peer));
            a.push_back(sample(ours));
        }
    }
    return {name, Median(a), Median(b), peerName};
}

// Runs the command through a PATH search, with stdout and stderr sent to /dev/null. Returns true
// only if the process exits normally with status 0. A spawn failure, such as a missing program,
// returns false without waiting.
bool RunCommand(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads count bytes, least significant byte first.
void ToMpz(mpz_t out, const uint8_t* bytes, size_t count) {
    mpz_import(out, count, -1, 1, 0, 0, bytes);
}

// GMP's side of one wrap: A = g^e, B = y^e, SHA-1 over B's bytes.
struct GmpGroup {
    // p, g, y and q are loaded from the key. e, a, b and t are scratch values that the wrap, sign
    // and verify peers overwrite.
    mpz_t p, g, y, q, e, a, b, t;
    size_t bytes;
    explicit GmpGroup(const KeyRecord& key) : bytes(key.numberBytes()) {
        mpz_inits(p, g, y, q, e, a, b, t, nullptr);
        ToMpz(p, key.field(key_offset::kP), bytes);
        ToMpz(g, key.field(key_offset::kG), bytes);
        ToMpz(y, key.field(key_offset::kY), bytes);
        // q is always read as 20 bytes, whatever the key size.
        ToMpz(q, key.field(key_offset::kQ), 20);
    }
    ~GmpGroup() { mpz_clears(p, g, y, q, e, a, b, t, nullptr); }
};

}  // namespace

int main(int argc, char** argv) {
    // A RUNS argument below 10, or one that is not a number (atoi gives 0), still yields 10 runs.
    // For example, "3" gives 10 and "15" gives 15.
    const int runs = std::max(10, argc > 1 ? std::atoi(argv[1]) : 11);
    // The directory name contains the process id, so concurrent runs don't share files.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("sarvel-keys-bench-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(dir);
    const std::string ring = dir + "/bench.ppk";
    const std::string pem = dir + "/params.pem";
    CreateKeyRing(ring);
    SilentInteraction ui;
    XorShift random;
    std::vector<Row> rows;

    const bool haveOpenssl = RunCommand({"openssl", "version"});
    // The flag is only recognised as the second argument, so a RUNS value has to come before it.
    const bool creation = !(argc > 2 && std::string(argv[2]) == "--no-creation");
    for (int bits : {512, 1024, 1536}) {
        if (!creation) break;
        KeyRequest request;
        request.bits = bits;
        request.form.expiry = {2099, 1, 1};
        request.form.name = "Bench";
        request.form.password.assign("benchmark password");
        request.form.confirmation.assign("benchmark password");
        const std::vector<std::string> command = {"openssl",
                                                  "genpkey",
                                                  "-genparam",
                                                  "-algorithm",
                                                  "DSA",
                                                  "-pkeyopt",
                                                  "dsa_paramgen_bits:" + std::to_string(bits),
                                                  "-pkeyopt",
                                                  "dsa_paramgen_q_bits:160",
                                                  "-out",
                                                  pem};
        // inner is 1, so each sample times a single creation.
        rows.push_back(Compare(
            "fresh key " + std::to_string(bits) + "-bit", "openssl genpkey -genparam DSA q=160",
            runs, 1,
            [&] {
                // Recreating the ring inside the timed work counts its cost on our side.
                CreateKeyRing(ring);
                benchmark::DoNotOptimize(CreateKey(ring, request, random, ui));
            },
            [&] {
                // When openssl is missing, this lambda does nothing, so the peer time is close to
                // zero. A refused size is reported but still timed.
                if (haveOpenssl && !RunCommand(command))
                    std::fprintf(stderr, "openssl refused %d bits\n", bits);
            }));
    }

    // A 1536-bit key from the table for the exponentiation comparisons.
    CreateKeyRing(ring);
    KeyRequest tableRequest;
    tableRequest.bits = 1536;
    // Takes the key from the pregenerated table, so no prime search is run here.
    tableRequest.pregenerated = true;
    tableRequest.form.expiry = {2099, 1, 1};
    tableRequest.form.name = "Bench";
    tableRequest.form.password.assign("benchmark password");
    tableRequest.form.confirmation.assign("benchmark password");
    // Dereferences the result without a check. Both GMP and our side then use this one key.
    const KeyRecord key = *CreateKey(ring, tableRequest, random, ui);
    GmpGroup gmp(key);
    // The first three bytes are set and the remaining 17 are zero.
    uint8_t secret[20] = {1, 2, 3};
    uint8_t eBytes[20];
    random.PoolRandomBytes(sizeof eBytes, eBytes);
    // Sized to the key's number width, so each exported B is hashed at a fixed length.
    std::vector<uint8_t> bBytes(gmp.bytes);

    rows.push_back(Compare(
        "wrap, 1536-bit recipient", "GMP 2 x mpz_powm + SHA-1", runs, 20,
        [&] { benchmark::DoNotOptimize(WrapKey(key, secret, 20, random, {})); },
        [&] {
            // A fresh 20-byte exponent is drawn on every call, so the peer side also pays for
            // drawing random bytes.
            random.PoolRandomBytes(sizeof eBytes, eBytes);
            ToMpz(gmp.e, eBytes, 20);
            mpz_powm(gmp.a, gmp.g, gmp.e, gmp.p);
            mpz_powm(gmp.b, gmp.y, gmp.e, gmp.p);
            size_t written = 0;
            // Zeroing first means that when B is shorter than the buffer, its high bytes are
            // hashed as zeros.
            std::fill(bBytes.begin(), bBytes.end(), 0);
            mpz_export(bBytes.data(), &written, -1, 1, 0, 0, gmp.b);
            uint8_t d[20];
            SHA1(bBytes.data(), bBytes.size(), d);
            benchmark::DoNotOptimize(d);
        }));

    // The digest of the 8 bytes of "document", used by both the sign and verify cases.
    const Sha1Digest h = Sha1Of(reinterpret_cast<const uint8_t*>("document"), 8);
    SecretNumber nonce;
    // The nonce is drawn once. Both sides sign with that same nonce on every call.
    DrawNonce(random, nonce);
    std::optional<SignatureValues> values;
    mpz_t hz, xz, kz, r, s;
    mpz_inits(hz, xz, kz, r, s, nullptr);
    ToMpz(hz, h.data(), 20);
    {
        SecretNumber x;
        DerivePrivateExponent("benchmark password", key.keyId(), x);
        // Imports 5 32-bit words, least significant first, which is the 160-bit exponent.
        mpz_import(xz, 5, -1, 4, 0, 0, x.value.data());
    }
    mpz_import(kz, 5, -1, 4, 0, 0, nonce.value.data());
    rows.push_back(Compare(
        "sign, 1536-bit key", "GMP mpz_powm + mulmods", runs, 20,
        [&] {
            // Our side derives the private exponent inside the timed call, so its cost is counted.
            // The GMP side uses xz, derived once before timing.
            SecretNumber x;
            DerivePrivateExponent("benchmark password", key.keyId(), x);
            // Stores the signature from the last call, which the verify case then checks. Verify
            // must therefore run after sign.
            values = SignDigest(h, nonce, x, key, {});
            benchmark::DoNotOptimize(values);
        },
        [&] {
            // Computes r = (g^k mod p) mod q, then s = (k − r·h·x) mod q. mpz_mod makes s
            // non-negative even when the subtraction goes below zero.
            mpz_powm(r, gmp.g, kz, gmp.p);
            mpz_mod(r, r, gmp.q);
            mpz_mul(s, r, hz);
            mpz_mul(s, s, xz);
            mpz_sub(s, kz, s);
            mpz_mod(s, s, gmp.q);
            benchmark::DoNotOptimize(s);
        }));
    rows.push_back(Compare(
        "verify, 1536-bit key", "GMP 2 x mpz_powm + mulmods", runs, 20,
        [&] { benchmark::DoNotOptimize(VerifyDigest(h, *values, key, {})); },
        [&] {
            // Uses r and s from the last GMP sign call to form (y^(r·h) · g^s mod p) mod q. It
            // then compares the result with r.
            mpz_mul(gmp.t, r, hz);
            mpz_powm(gmp.a, gmp.y, gmp.t, gmp.p);
            mpz_powm(gmp.b, gmp.g, s, gmp.p);
            mpz_mul(gmp.a, gmp.a, gmp.b);
            mpz_mod(gmp.a, gmp.a, gmp.p);
            mpz_mod(gmp.a, gmp.a, gmp.q);
            benchmark::DoNotOptimize(mpz_cmp(gmp.a, r));
        }));
    mpz_clears(hz, xz, kz, r, s, nullptr);
    std::filesystem::remove_all(dir);

    std::printf("\n%-28s %15s %15s %9s  %s\n", "case", "ours", "peer", "ours/peer", "peer");
    for (const Row& row : rows) {
        // A ratio below 1 means our median was shorter.
        std::printf("%-28s %10.3f ms %10.3f ms %8.2f  %s\n", row.name.c_str(), row.ours * 1e3,
                    row.peer * 1e3, row.ours / row.peer, row.peerName.c_str());
    }
    std::printf(
        "(%d alternating runs per case; goals: fresh 1536-bit key <= 0.50, wrap/sign/verify <= "
        "1.50)\n",
        runs);
    return 0;
}
