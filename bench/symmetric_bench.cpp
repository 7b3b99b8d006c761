// Our symmetric primitives next to OpenSSL and zlib on 8 KiB buffers, the size every
// pipeline hands them. Repetitions of all benchmarks are interleaved at random so that the
// shared machine's noise hits both sides alike; the closing table gives, per pair, the ratio
// of our throughput to the peer's from the median CPU times.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/cast.h>
#include <openssl/rc4.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crypto/cipher_context.h"
#include "crypto/crc32.h"
#include "crypto/pc1.h"
#include "crypto/sha1.h"

namespace {

using namespace sarvel;

// Every benchmark processes exactly this many bytes per iteration, and the throughput figures are
// counted in these units.
constexpr size_t kBuffer = 8192;

// The fixed seed gives every benchmark the same data, key and IV. The 20 key bytes are used whole
// for Blowfish and as 16- and 10-byte prefixes for CAST, PC1 and RC4.
struct Fixture {
    std::vector<uint8_t> data = std::vector<uint8_t>(kBuffer);
    uint8_t key[20];
    uint8_t iv[8];
    Fixture() {
        std::mt19937 rng(2024);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        for (auto& b : key) b = static_cast<uint8_t>(rng());
        for (auto& b : iv) b = static_cast<uint8_t>(rng());
    }
};

// Reports iterations × 8192 bytes, so both sides of a pair show throughput in the same units.
// DoNotOptimize keeps the buffer's contents live.
void finish(benchmark::State& state, const std::vector<uint8_t>& data) {
    benchmark::DoNotOptimize(data.data());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBuffer));
}

// Our block ciphers: one long chain over the same buffer, 8 KiB per call.
template <typename Setup, typename Run>
void oursCipher(benchmark::State& state, Setup setup, Run run) {
    // The key and chain are set once, outside the loop. Each iteration continues the chain from
    // the previous call and encrypts the same buffer in place again.
    Fixture f;
    CipherContext context;
    setup(context, f.key);
    context.SetChain(f.iv);
    for (auto _ : state) run(context, f.data.data());
    finish(state, f.data);
}

void blowfishKey(CipherContext& c, const uint8_t* key) {
    c.BlowfishSetKey(std::span<const uint8_t, 20>(key, 20), false);
}
void castKey(CipherContext& c, const uint8_t* key) {
    c.CastSetKey(std::span<const uint8_t, 16>(key, 16));
}

void BlowfishCbcEncryptOurs(benchmark::State& state) {
    oursCipher(state, blowfishKey,
               [](CipherContext& c, uint8_t* p) { c.BlowfishEncryptCbc(false, kBuffer, p); });
}
void BlowfishCbcDecryptOurs(benchmark::State& state) {
    oursCipher(state, blowfishKey,
               [](CipherContext& c, uint8_t* p) { c.BlowfishDecryptCbc(false, kBuffer, p); });
}
void CastCbcEncryptOurs(benchmark::State& state) {
    oursCipher(state, castKey, [](CipherContext& c, uint8_t* p) { c.CastEncryptCbc(kBuffer, p); });
}
void CastCbcDecryptOurs(benchmark::State& state) {
    oursCipher(state, castKey, [](CipherContext& c, uint8_t* p) { c.CastDecryptCbc(kBuffer, p); });
}

// BF_cbc_encrypt writes the last ciphertext block back into f.iv, so here too each iteration
// continues one chain. direction selects encryption or decryption.
void BlowfishCbcOpenSsl(benchmark::State& state, int direction) {
    Fixture f;
    BF_KEY key;
    BF_set_key(&key, 20, f.key);
    for (auto _ : state)
        BF_cbc_encrypt(f.data.data(), f.data.data(), kBuffer, &key, f.iv, direction);
    finish(state, f.data);
}
void BlowfishCbcEncryptOpenSsl(benchmark::State& state) {
    BlowfishCbcOpenSsl(state, BF_ENCRYPT);
}
void BlowfishCbcDecryptOpenSsl(benchmark::State& state) {
    BlowfishCbcOpenSsl(state, BF_DECRYPT);
}

void CastCbcOpenSsl(benchmark::State& state, int direction) {
    Fixture f;
    CAST_KEY key;
    CAST_set_key(&key, 16, f.key);
    for (auto _ : state)
        CAST_cbc_encrypt(f.data.data(), f.data.data(), kBuffer, &key, f.iv, direction);
    finish(state, f.data);
}
void CastCbcEncryptOpenSsl(benchmark::State& state) {
    CastCbcOpenSsl(state, CAST_ENCRYPT);
}
void CastCbcDecryptOpenSsl(benchmark::State& state) {
    CastCbcOpenSsl(state, CAST_DECRYPT);
}

void Pc1Ours(benchmark::State& state) {
    Fixture f;
    Pc1State pc1;
    // PC1 and RC4 are both keyed from the same first 10 bytes, and each keeps its stream running
    // across iterations.
    pc1.Pc1SetKey(std::span<const uint8_t, 10>(f.key, 10));
    for (auto _ : state) pc1.Pc1Crypt(kBuffer, f.data.data());
    finish(state, f.data);
}
void Rc4OpenSsl(benchmark::State& state) {
    Fixture f;
    RC4_KEY key;
    RC4_set_key(&key, 10, f.key);
    for (auto _ : state) RC4(&key, kBuffer, f.data.data(), f.data.data());
    finish(state, f.data);
}

void Sha1Ours(benchmark::State& state) {
    Fixture f;
    Sha1Context context;
    // Each iteration hashes one whole 8 KiB message, so setup and final padding are counted on
    // both sides, just as SHA1() does in a single call.
    for (auto _ : state) {
        Sha1Init(context);
        Sha1Update(context, f.data.data(), kBuffer);
        Sha1Final(context);
        benchmark::DoNotOptimize(context.digest);
    }
    finish(state, f.data);
}
void Sha1OpenSsl(benchmark::State& state) {
    Fixture f;
    uint8_t digest[SHA_DIGEST_LENGTH];
    for (auto _ : state) {
        SHA1(f.data.data(), kBuffer, digest);
        benchmark::DoNotOptimize(digest);
    }
    finish(state, f.data);
}

void Crc32Ours(benchmark::State& state) {
    Fixture f;
    // Both sides carry their running CRC across iterations like one long stream. Their start
    // values differ, and only throughput is compared.
    uint32_t crc = kCrc32Start;
    for (auto _ : state) {
        crc = Crc32Update(crc, f.data.data(), kBuffer);
        benchmark::DoNotOptimize(crc);
    }
    finish(state, f.data);
}
void Crc32Zlib(benchmark::State& state) {
    Fixture f;
    uLong crc = 0;
    for (auto _ : state) {
        crc = crc32(crc, f.data.data(), kBuffer);
        benchmark::DoNotOptimize(crc);
    }
    finish(state, f.data);
}

// The two functions are registered as name + "/ours" and name + "/peer". goal is the lowest
// acceptable throughput ratio ours / peer, so 1.1 asks for ours to be at least 10% faster.
struct Pair {
    const char* name;
    void (*ours)(benchmark::State&);
    void (*peer)(benchmark::State&);
    const char* peerName;
    double goal;
};

// The decrypt rows name the encrypt function because OpenSSL decrypts through the same call with
// BF_DECRYPT or CAST_DECRYPT.
const Pair kPairs[] = {
    {"blowfish_cbc_encrypt", BlowfishCbcEncryptOurs, BlowfishCbcEncryptOpenSsl,
     "OpenSSL BF_cbc_encrypt", 1.1},
    {"blowfish_cbc_decrypt", BlowfishCbcDecryptOurs, BlowfishCbcDecryptOpenSsl,
     "OpenSSL BF_cbc_encrypt", 1.5},
    {"cast_cbc_encrypt", CastCbcEncryptOurs, CastCbcEncryptOpenSsl, "OpenSSL CAST_cbc_encrypt",
     1.1},
    {"cast_cbc_decrypt", CastCbcDecryptOurs, CastCbcDecryptOpenSsl, "OpenSSL CAST_cbc_encrypt",
     1.5},
    {"pc1", Pc1Ours, Rc4OpenSsl, "OpenSSL RC4", 0.9},
    {"sha1", Sha1Ours, Sha1OpenSsl, "OpenSSL SHA1", 0.9},
    {"crc32", Crc32Ours, Crc32Zlib, "zlib crc32", 2.0},
};

// Shows the usual table and keeps the median CPU time of every benchmark.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    // Aggregate runs still reach this method when only aggregates are displayed. Each median is
    // stored under its registered name, such as "sha1/ours", before the base class prints the
    // usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    // Defaults for a side-by-side run; anything on the command line comes after and wins.
    std::vector<char*> args(argv, argv + argc);
    // These strings must outlive args, because args holds pointers into their buffers. Each
    // repetition runs for a minimum of 0.02 s.
    std::string reps = "--benchmark_repetitions=21";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_display_aggregates_only=true";
    std::string minTime = "--benchmark_min_time=0.02";
    args.insert(args.begin() + 1,
                {reps.data(), interleave.data(), aggregates.data(), minTime.data()});
    int count = static_cast<int>(args.size());

    for (const Pair& p : kPairs) {
        benchmark::RegisterBenchmark((std::string(p.name) + "/ours").c_str(), p.ours);
        benchmark::RegisterBenchmark((std::string(p.name) + "/peer").c_str(), p.peer);
    }
    // Initialize removes the flags it recognizes and lowers count. Any argument left over makes
    // the program exit with 1.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-22s %-26s %8s %6s\n", "pair (ours vs peer)", "peer", "ratio", "goal");
    for (const Pair& p : kPairs) {
        const auto ours = reporter.medians.find(std::string(p.name) + "/ours");
        const auto peer = reporter.medians.find(std::string(p.name) + "/peer");
        // A pair whose side was filtered out by --benchmark_filter has no median and is skipped.
        if (ours == reporter.medians.end() || peer == reporter.medians.end()) continue;
        // Both sides handle 8 KiB per iteration, so the time ratio peer / ours equals the
        // throughput ratio: peer 10 µs and ours 8 µs give 1.25x.
        const double ratio = peer->second / ours->second;  // throughput ours / peer
        std::printf("%-22s %-26s %7.3fx %5.1fx %s\n", p.name, p.peerName, ratio, p.goal,
                    ratio >= p.goal ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
