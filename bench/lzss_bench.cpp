// LZSS against zlib at level 6 in this same program and against the `gzip -6` command, on a
// mixed corpus the program builds itself (text, source-like text, binary-like records; 36
// MiB by default). Rounds are interleaved so that the shared machine's noise hits every side
// alike; the table gives median wall-clock speeds, the ratios ours / peer and the sizes.
//   lzss_bench [--mib N] [--rounds N]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "container/lzss.h"

namespace {

using namespace sarvel;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// Processor time (user + system) of this process and of the commands it ran: on a shared,
// busy machine wall-clock time mostly measures waiting for a core.
double CpuSeconds() {
    // RUSAGE_CHILDREN only counts children that have been waited for; std::system waits for its
    // command, so every finished gzip run is included here.
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        // User and system time are added field by field: seconds plus microseconds scaled down, so
        // 2 s and 750000 µs give 2.75.
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    return total;
}

// Each Measure call adds one sample to both vectors, so wall and cpu always have one entry per
// measured round.
struct Timing {
    std::vector<double> wall, cpu;
};

// The CPU delta includes child processes started inside run, so the gzip command's own work shows
// in cpu and not only in wall.
void Measure(Timing& timing, const std::function<void()>& run) {
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    run();
    timing.wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    timing.cpu.push_back(CpuSeconds() - cpu);
}

// Takes the samples by value, so sorting leaves the caller's vector alone. It needs at least one
// sample. With an even count it returns the upper middle element: 4 samples give index 2.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Our coder between memory pumps of 8 KiB, as the pipelines drive it.
size_t OursCompress(const Bytes& in, Bytes& out) {
    // pos is the read offset into in and n is the count of bytes written to out.
    size_t pos = 0, n = 0;
    LzssCompressor coder;
    coder.Compress(
        [&](uint8_t* buf, size_t cap) {
            // Hands out at most cap bytes per call and returns 0 once all of in has been handed
            // out.
            const size_t k = std::min(cap, in.size() - pos);
            std::memcpy(buf, in.data() + pos, k);
            pos += k;
            return k;
        },
        [&](const uint8_t* buf, size_t count) {
            // Copies into out's existing storage without growing it, so the caller must size out
            // in advance.
            std::memcpy(out.data() + n, buf, count);
            n += count;
            return true;
        });
    return n;
}

// inSize is passed separately because in is the oversized packed buffer; only its first inSize
// bytes hold the stream.
size_t OursExpand(const Bytes& in, size_t inSize, Bytes& out) {
    size_t pos = 0, n = 0;
    Decompress(
        [&](uint8_t* buf, size_t cap) {
            const size_t k = std::min(cap, inSize - pos);
            std::memcpy(buf, in.data() + pos, k);
            pos += k;
            return k;
        },
        [&](const uint8_t* buf, size_t count) {
            std::memcpy(out.data() + n, buf, count);
            n += count;
            return true;
        });
    return n;
}

size_t ZlibCompress(const Bytes& in, Bytes& out) {
    uLongf n = out.size();
    // compress2 sets n to the compressed length. Any failure aborts, so the table only ever
    // reports successful runs.
    if (compress2(out.data(), &n, in.data(), in.size(), 6) != Z_OK) std::abort();
    return n;
}

size_t ZlibExpand(const Bytes& in, size_t inSize, Bytes& out) {
    uLongf n = out.size();
    // On entry n is the capacity of out; uncompress replaces it with the decoded length.
    if (uncompress(out.data(), &n, in.data(), inSize) != Z_OK) std::abort();
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    size_t mib = 36;
    int rounds = 5;
    // Arguments are read as flag–value pairs. A trailing flag without a value is ignored, and an
    // unknown flag is skipped together with the word after it.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mib") == 0) mib = std::strtoul(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
    }
    // mib << 20 converts MiB to bytes: 36 becomes 37748736.
    const Bytes corpus = BuildMixedCorpus(mib << 20);
    // When gzip is missing, the gzip timing row and size are left out of the report.
    const bool haveGzip = std::system("command -v gzip >/dev/null 2>&1") == 0;
    // mkdtemp rewrites the XXXXXX in place, so dir must be a writable array.
    char dir[] = "/tmp/lzss-bench-XXXXXX";
    if (::mkdtemp(dir) == nullptr) return 1;
    const std::string file = std::string(dir) + "/corpus";
    WriteFile(file, corpus);

    // packed gets the input size plus an eighth plus 64 bytes (36 MiB gives 37748736 + 4718592 +
    // 64). zpacked uses zlib's own bound.
    Bytes packed(corpus.size() + corpus.size() / 8 + 64), zpacked(compressBound(corpus.size()));
    Bytes back(corpus.size());
    size_t oursSize = 0, zlibSize = 0, gzipSize = 0;
    Timing oc, od, zc, zd, gc;
    // Within each round every side runs back to back, so a slow spell on the machine lands on all
    // of them.
    for (int round = 0; round < rounds; ++round) {
        Measure(oc, [&] { oursSize = OursCompress(corpus, packed); });
        Measure(zc, [&] { zlibSize = ZlibCompress(corpus, zpacked); });
        if (haveGzip) {
            Measure(gc, [&] {
                // Each round overwrites file.gz, so the size read after the loop comes from the
                // last run.
                const std::string cmd = "gzip -6 -c " + file + " > " + file + ".gz";
                if (std::system(cmd.c_str()) != 0) std::abort();
            });
        }
        // Expansion comes after compression in the same round because it reads the packed stream
        // and oursSize from that run.
        Measure(od, [&] {
            if (OursExpand(packed, oursSize, back) != corpus.size()) std::abort();
        });
        benchmark::DoNotOptimize(back.data());
        // The full comparison sits outside Measure, so it is not timed. zlib's output is checked
        // only by length.
        if (back != corpus) std::abort();
        Measure(zd, [&] {
            if (ZlibExpand(zpacked, zlibSize, back) != corpus.size()) std::abort();
        });
    }
    if (haveGzip) gzipSize = FileSize(file + ".gz");
    std::system(("rm -rf " + std::string(dir)).c_str());

    const double size = static_cast<double>(corpus.size()) / (1 << 20);
    // Speed is corpus MiB divided by the median seconds: 36 MiB in 0.5 s gives 72 MiB/s.
    auto speed = [&](const std::vector<double>& t) { return size / Median(t); };
    std::printf("LZSS on a %zu MiB mixed corpus, %d interleaved rounds, medians in MiB/s\n", mib,
                rounds);
    std::printf("%-26s %9s %9s %7s  %9s %9s %7s\n", "", "cpu ours", "peer", "ratio", "wall ours",
                "peer", "ratio");
    auto row = [&](const char* name, const Timing& ours, const Timing& peer, bool goal) {
        // A ratio above 1 means our side is faster. The goal is judged on CPU time only.
        const double cpuRatio = speed(ours.cpu) / speed(peer.cpu);
        std::printf("%-26s %9.1f %9.1f %6.2fx  %9.1f %9.1f %6.2fx", name, speed(ours.cpu),
                    speed(peer.cpu), cpuRatio, speed(ours.wall), speed(peer.wall),
                    speed(ours.wall) / speed(peer.wall));
        if (goal) std::printf("  goal 1.0x (cpu) %s", cpuRatio >= 1.0 ? "met" : "MISSED");
        std::printf("\n");
    };
    row("compress vs zlib -6", oc, zc, true);
    if (haveGzip) row("compress vs gzip -6 (cmd)", oc, gc, false);
    row("expand vs zlib inflate", od, zd, true);
    std::printf("compressed size: ours %.1f%%, zlib -6 %.1f%%", 100.0 * oursSize / corpus.size(),
                100.0 * zlibSize / corpus.size());
    if (haveGzip) std::printf(", gzip -6 %.1f%%", 100.0 * gzipSize / corpus.size());
    std::printf(" of the input\n");
    return 0;
}
