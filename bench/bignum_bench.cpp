// Modular exponentiation against GMP (mpz_powm) and OpenSSL (BN_mod_exp with a BN_CTX, and
// BN_mod_exp_mont with a reused BN_MONT_CTX) at the three key sizes, with 160-bit exponents
// (private exponents) and exponents of bits - 160 bits (generator exponents), for a general
// base and for base 2; then the full group search at each size.
//
// Repetitions of all benchmarks are interleaved at random and reduced to medians; at the end
// a table gives operations per second and our speed relative to the faster peer
// (peer time / our time: above 1 means we are faster).

#include <benchmark/benchmark.h>
#include <gmp.h>
#include <openssl/bn.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crypto/group_parameters.h"
#include "crypto/mp_number.h"
#include "crypto/mp_powmod.h"
#include "crypto/prime_search.h"
#include "crypto/sha1.h"

namespace {

using namespace sarvel;

// Every size is a multiple of 32, because the code turns bits into 32-bit word counts by dividing.
constexpr int kSizes[] = {512, 1024, 1536};
// This value goes to RebuildModulus together with one counter per size.
const char* const kRow0Q = "C96B9EE479E585394683B1BFC02B1A167D6F0DD3";
// Counters are stored in the same order as kSizes and selected by position.
constexpr uint16_t kRow0Counters[] = {82, 1992, 526};

// One exponentiation problem: a real group modulus, a base below it and an exponent.
struct Problem {
    // Bit length of the modulus.
    int bits = 0;
    // Exact bit length of the exponent, because makeProblem sets its top bit.
    size_t expBits = 0;
    // Zero-initialised, so words above the used length stay zero.
    MpNumber modulus{}, base{}, exponent{};
};

// Builds the modulus from the fixed q and the counter for this size. It then draws an n-word base
// from a generator seeded with seed and reduces it below the modulus. Finally it draws an exponent
// of exactly expBits bits. The same arguments always give the same problem.
Problem makeProblem(int bits, size_t expBits, uint64_t seed) {
    Problem problem;
    problem.bits = bits;
    problem.expBits = expBits;
    MpNumber q{}, k{};
    MpFromHex(kRow0Q, q);
    // Any size other than 512 or 1024 falls through to the last counter.
    const size_t index = bits == 512 ? 0 : bits == 1024 ? 1 : 2;
    RebuildModulus(q, kRow0Counters[index], static_cast<size_t>(bits) / 32, k, problem.modulus);
    std::mt19937_64 rng(seed);
    const size_t n = static_cast<size_t>(bits) / 32;
    for (size_t i = 0; i < n; ++i) problem.base[i] = static_cast<uint32_t>(rng());
    MpMod(problem.base.data(), problem.modulus.data(), n, n);
    // Fills ceil(expBits / 32) words. For example, 160 bits gives 5 words and 352 bits gives 11.
    for (size_t i = 0; i < (expBits + 31) / 32; ++i)
        problem.exponent[i] = static_cast<uint32_t>(rng());
    // This mask only acts when the length is not a multiple of 32. Every length main passes is a
    // multiple of 32: 160 and bits − 160 for each size.
    if (expBits % 32 != 0) problem.exponent[expBits / 32] &= (1u << (expBits % 32)) - 1;
    // Forces the top bit so the exponent has exactly expBits bits. For 160 bits that is bit 31 of
    // word 4.
    problem.exponent[(expBits - 1) / 32] |= 1u << ((expBits - 1) % 32);
    return problem;
}

// Imports every word of x, least significant word first and in native endianness, with no nail
// bits.
void toMpz(mpz_t out, const MpNumber& x) {
    mpz_import(out, x.size(), -1, 4, 0, 0, x.data());
}

// Serialises x into a kMpBytes buffer and reads it as little-endian bytes. The returned BIGNUM is
// freed by runExponentiation.
BIGNUM* toBn(const MpNumber& x) {
    uint8_t bytes[kMpBytes];
    MpToBytes(x, bytes, sizeof bytes);
    return BN_lebin2bn(bytes, sizeof bytes, nullptr);
}

// Converted to and from int in main. Its order must match kPeerNames, whose strings name the
// benchmarks and key the ratio table.
enum class Peer { Ours, Gmp, OpenSsl, OpenSslMont };
const char* const kPeerNames[] = {"ours", "gmp", "openssl", "openssl_mont"};

// All conversions and contexts are set up before the timed loop, so only the exponentiations
// inside `for (auto _ : state)` are measured. In the base-two case our side calls the dedicated
// MpPow2Mod, which takes no base. GMP and plain OpenSSL get the value 2 as an ordinary base.
void runExponentiation(benchmark::State& state, const Problem& problem, bool baseTwo, Peer peer) {
    const size_t n = static_cast<size_t>(problem.bits) / 32;
    const MpNumber two = MpFromWord(2);
    const MpNumber& base = baseTwo ? two : problem.base;
    switch (peer) {
        case Peer::Ours: {
            MpNumber r{};
            for (auto _ : state) {
                if (baseTwo) {
                    MpPow2Mod(r, problem.exponent, problem.modulus, n);
                } else {
                    MpPowMod(r, base, problem.exponent, n, problem.modulus);
                }
                // Keeps the result observable so the calls are not optimised away.
                benchmark::DoNotOptimize(r);
            }
            break;
        }
        case Peer::Gmp: {
            mpz_t r, b, e, m;
            mpz_inits(r, b, e, m, nullptr);
            toMpz(b, base);
            toMpz(e, problem.exponent);
            toMpz(m, problem.modulus);
            for (auto _ : state) {
                mpz_powm(r, b, e, m);
                benchmark::DoNotOptimize(r);
            }
            mpz_clears(r, b, e, m, nullptr);
            break;
        }
        case Peer::OpenSsl:
        case Peer::OpenSslMont: {
            BN_CTX* ctx = BN_CTX_new();
            BIGNUM* r = BN_new();
            BIGNUM* b = toBn(base);
            BIGNUM* e = toBn(problem.exponent);
            BIGNUM* m = toBn(problem.modulus);
            // The Montgomery context is built once outside the loop, so the reused-context peer
            // pays no setup per call. The plain BN_mod_exp path never uses it.
            BN_MONT_CTX* mont = BN_MONT_CTX_new();
            BN_MONT_CTX_set(mont, m, ctx);
            for (auto _ : state) {
                if (peer == Peer::OpenSsl) {
                    BN_mod_exp(r, b, e, m, ctx);
                } else if (baseTwo) {
                    // With base 2, the Montgomery peer uses OpenSSL's single-word base routine.
                    BN_mod_exp_mont_word(r, 2, e, m, ctx, mont);
                } else {
                    BN_mod_exp_mont(r, b, e, m, ctx, mont);
                }
                benchmark::DoNotOptimize(r);
            }
            BN_MONT_CTX_free(mont);
            BN_free(r);
            BN_free(b);
            BN_free(e);
            BN_free(m);
            BN_CTX_free(ctx);
            break;
        }
    }
}

// A deterministic pool: SHA-1 of a counter, different for every run.
class CountingRandom : public RandomBytes {
  public:
    // Hands out successive 20-byte SHA-1 digests of an incrementing counter. State carries over
    // between calls. used_ starts at 20, so the first byte ever requested produces the block for
    // counter 1. For example, 45 bytes from a fresh object use counters 1 to 3, taking 5 bytes
    // from the third block.
    void PoolRandomBytes(size_t count, uint8_t* buffer) override {
        for (size_t i = 0; i < count; ++i) {
            if (used_ == 20) {
                ++counter_;
                // Hashes the counter's in-memory bytes, which are in host byte order.
                block_ = Sha1Of(reinterpret_cast<const uint8_t*>(&counter_), sizeof counter_);
                used_ = 0;
            }
            buffer[i] = block_[used_++];
        }
    }

  private:
    uint64_t counter_ = 0;
    Sha1Digest block_{};
    size_t used_ = 20;
};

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

void runGroupSearch(benchmark::State& state, int bits) {
    // A static pool is shared by all sizes and repetitions, so each search draws later bytes and
    // starts from a different point.
    static CountingRandom random;  // each run starts somewhere else
    SilentInteraction interaction;
    PrimeSearch search(random, interaction);
    for (auto _ : state) {
        // A failed search marks the benchmark as errored instead of recording a time.
        if (search.GenerateGroup(bits) != SearchOutcome::Found) state.SkipWithError("no group");
    }
}

// Produces labels like "e160" from the exponent length.
std::string exponentLabel(const Problem& p) {
    std::string label = "e";
    label.append(std::to_string(p.expBits));
    return label;
}

// Collects the median CPU time of every benchmark for the ratio table.
class MedianCollector : public benchmark::ConsoleReporter {
  public:
    // Keyed by the registered benchmark name, for example "powmod/512/e160/ours".
    std::map<std::string, double> medians;  // name -> seconds
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Only the median aggregate is kept. Mean and deviation rows are skipped.
            if (run.aggregate_name != "median") continue;
            // The adjusted CPU time is in run.time_unit, so dividing by that unit's multiplier
            // gives seconds. For example, 250 µs becomes 0.00025 s.
            const double seconds =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            std::string name = run.run_name.function_name;
            medians[name] = seconds;
        }
        // The normal console table is still printed.
        ConsoleReporter::ReportRuns(runs);
    }
};

// Converts each median into operations per second as 1 / seconds, using 0 for a missing or
// non-positive time. It then divides our rate by the best of the three peers. For example, 0.5 ms
// for us against a best of 1 ms gives 2000 / 1000 = 2.00. With no peer data the ratio shows 0.
void printRatios(const std::map<std::string, double>& medians) {
    std::printf("\n%-26s %12s %12s %12s %12s %9s\n", "operation (ops/s, median)", "ours", "gmp",
                "openssl", "openssl_mont", "ours/best");
    for (const char* op : {"powmod", "pow2mod"}) {
        for (int bits : kSizes) {
            for (size_t expBits : {size_t{160}, static_cast<size_t>(bits) - 160}) {
                const std::string stem = std::string(op) + "/" + std::to_string(bits) + "/e" +
                                         std::to_string(expBits) + "/";
                double rate[4] = {};
                for (int i = 0; i < 4; ++i) {
                    auto it = medians.find(stem + kPeerNames[i]);
                    rate[i] = it == medians.end() || it->second <= 0 ? 0 : 1.0 / it->second;
                }
                const double best = std::max({rate[1], rate[2], rate[3]});
                std::printf("%-26s %12.0f %12.0f %12.0f %12.0f %9.2f\n", stem.c_str(), rate[0],
                            rate[1], rate[2], rate[3], best > 0 ? rate[0] / best : 0.0);
            }
        }
    }
    // Group searches are reported as median milliseconds, not as a rate.
    for (int bits : kSizes) {
        auto it = medians.find("GenerateGroup/" + std::to_string(bits));
        if (it != medians.end()) {
            std::printf("GenerateGroup/%-5d median %.1f ms\n", bits, it->second * 1e3);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Problem> problems;
    for (int bits : kSizes) {
        // Each size gets two seeds, bits and bits + 1, so its two exponent lengths use different
        // bases and exponents.
        problems.push_back(makeProblem(bits, 160, static_cast<uint64_t>(bits)));
        problems.push_back(makeProblem(bits, static_cast<size_t>(bits) - 160, bits + 1u));
    }
    // Registration starts only after the vector is complete. The lambdas hold references to its
    // elements, and further push_back calls could move them.
    for (const Problem& problem : problems) {
        for (bool two : {false, true}) {
            for (int peer = 0; peer < 4; ++peer) {
                const std::string name = std::string(two ? "pow2mod/" : "powmod/") +
                                         std::to_string(problem.bits) + "/" +
                                         exponentLabel(problem) + "/" + kPeerNames[peer];
                // problem is captured by reference. That stays valid because problems lives until
                // main returns, after every benchmark has run.
                benchmark::RegisterBenchmark(name.c_str(), [&problem, two,
                                                            peer](benchmark::State& s) {
                    runExponentiation(s, problem, two, static_cast<Peer>(peer));
                })->Unit(benchmark::kMicrosecond);
            }
        }
    }
    for (int bits : kSizes) {
        const std::string name = "GenerateGroup/" + std::to_string(bits);
        // Each repetition performs exactly one search. Eleven repetitions give the median reported
        // at the end.
        benchmark::RegisterBenchmark(name.c_str(),
                                     [bits](benchmark::State& s) { runGroupSearch(s, bits); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(11);
    }

    // Defaults: interleaved repetitions reduced to medians; any flag given overrides them.
    std::vector<char*> args(argv, argv + argc);
    // args keeps pointers into these strings, so they must outlive Initialize. The defaults sit
    // right after the program name, so flags given on the command line come after them.
    std::string defaults[] = {
        "--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
        "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.05"};
    args.insert(args.begin() + 1,
                {defaults[0].data(), defaults[1].data(), defaults[2].data(), defaults[3].data()});
    int count = static_cast<int>(args.size());
    // Initialize parses the flags and may remove the ones it recognises from args, adjusting
    // count.
    benchmark::Initialize(&count, args.data());
    MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter.medians);
    benchmark::Shutdown();
    return 0;
}
