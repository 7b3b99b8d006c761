// LZSS against zlib at level 6 in this same program and against the `gzip -6` command, on a
// mixed corpus the program builds itself (text, source-like text, binary-like records; 36
// MiB by default). Rounds are interleaved so that the shared machine's noise hits every side
// alike; the table gives median wall-clock speeds, the ratios ours / peer and the sizes.
//   lzss_bench [--mib N] [--rounds N]
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_corpus.h"
#include "container/lzss.h"

namespace {

using namespace sarvel;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

double Seconds(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Our coder between memory pumps of 8 KiB, as the pipelines drive it.
size_t OursCompress(const Bytes& in, Bytes& out) {
    size_t pos = 0, n = 0;
    LzssCompressor coder;
    coder.Compress(
        [&](uint8_t* buf, size_t cap) {
            const size_t k = std::min(cap, in.size() - pos);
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
    if (compress2(out.data(), &n, in.data(), in.size(), 6) != Z_OK) std::abort();
    return n;
}

size_t ZlibExpand(const Bytes& in, size_t inSize, Bytes& out) {
    uLongf n = out.size();
    if (uncompress(out.data(), &n, in.data(), inSize) != Z_OK) std::abort();
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    size_t mib = 36;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mib") == 0) mib = std::strtoul(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
    }
    const Bytes corpus = BuildMixedCorpus(mib << 20);
    const bool haveGzip = std::system("command -v gzip >/dev/null 2>&1") == 0;
    char dir[] = "/tmp/lzss-bench-XXXXXX";
    if (::mkdtemp(dir) == nullptr) return 1;
    const std::string file = std::string(dir) + "/corpus";
    WriteFile(file, corpus);

    Bytes packed(corpus.size() + corpus.size() / 8 + 64), zpacked(compressBound(corpus.size()));
    Bytes back(corpus.size());
    size_t oursSize = 0, zlibSize = 0, gzipSize = 0;
    std::vector<double> oc, od, zc, zd, gc;
    for (int round = 0; round < rounds; ++round) {
        oc.push_back(Seconds([&] { oursSize = OursCompress(corpus, packed); }));
        zc.push_back(Seconds([&] { zlibSize = ZlibCompress(corpus, zpacked); }));
        if (haveGzip) {
            gc.push_back(Seconds([&] {
                const std::string cmd = "gzip -6 -c " + file + " > " + file + ".gz";
                if (std::system(cmd.c_str()) != 0) std::abort();
            }));
        }
        od.push_back(Seconds([&] {
            if (OursExpand(packed, oursSize, back) != corpus.size()) std::abort();
        }));
        benchmark::DoNotOptimize(back.data());
        if (back != corpus) std::abort();
        zd.push_back(Seconds([&] {
            if (ZlibExpand(zpacked, zlibSize, back) != corpus.size()) std::abort();
        }));
    }
    if (haveGzip) gzipSize = FileSize(file + ".gz");
    std::system(("rm -rf " + std::string(dir)).c_str());

    const double size = static_cast<double>(corpus.size()) / (1 << 20);
    auto speed = [&](const std::vector<double>& t) { return size / Median(t); };
    std::printf("LZSS on a %zu MiB mixed corpus, %d interleaved rounds, medians\n", mib, rounds);
    std::printf("%-28s %10s %10s %8s\n", "", "MiB/s", "peer MiB/s", "ratio");
    std::printf("%-28s %10.1f %10.1f %7.2fx  goal 1.0x %s\n", "compress vs zlib -6", speed(oc),
                speed(zc), speed(oc) / speed(zc), speed(oc) >= speed(zc) ? "met" : "MISSED");
    if (haveGzip) {
        std::printf("%-28s %10.1f %10.1f %7.2fx\n", "compress vs gzip -6 (cmd)", speed(oc),
                    speed(gc), speed(oc) / speed(gc));
    }
    std::printf("%-28s %10.1f %10.1f %7.2fx  goal 1.0x %s\n", "expand vs zlib inflate", speed(od),
                speed(zd), speed(od) / speed(zd), speed(od) >= speed(zd) ? "met" : "MISSED");
    std::printf("compressed size: ours %.1f%%, zlib -6 %.1f%%", 100.0 * oursSize / corpus.size(),
                100.0 * zlibSize / corpus.size());
    if (haveGzip) std::printf(", gzip -6 %.1f%%", 100.0 * gzipSize / corpus.size());
    std::printf(" of the input\n");
    return 0;
}
