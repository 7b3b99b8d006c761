// Armour encoding and decoding against the coreutils `base64` command on the same bytes, file
// to file on both sides, with a mixed corpus the program builds itself (36 MiB by default).
// Rounds are interleaved so that the shared machine's noise hits both sides alike; the table
// gives median wall-clock speeds (MiB of data per second) and the ratios ours / base64.
//   armour_bench [--mib N] [--rounds N]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "container/armour_reader.h"
#include "container/armour_writer.h"

namespace {

using namespace sarvel;
using Clock = std::chrono::steady_clock;

class SilentInteraction : public Interaction {
  public:
    Reply message(Topic, Box, std::string_view text, Buttons) override {
        std::fprintf(stderr, "armour_bench: %.*s\n", static_cast<int>(text.size()), text.data());
        return Reply::Ok;
    }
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

// Processor time (user + system) of this process and of the commands it ran: on a shared,
// busy machine wall-clock time mostly measures waiting for a core.
double CpuSeconds() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    return total;
}

struct Timing {
    std::vector<double> wall, cpu;
};

void Measure(Timing& timing, const std::function<void()>& run) {
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    run();
    timing.wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    timing.cpu.push_back(CpuSeconds() - cpu);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Plain file in 8 KiB reads -> armour file, as the encryption pipeline feeds the writer.
void OursEncode(const std::string& in, const std::string& out) {
    std::FILE* src = std::fopen(in.c_str(), "rb");
    const int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (src == nullptr || fd < 0) std::abort();
    GeneralRandom random(1);
    {
        ArmourWriter writer(fd, random);
        writer.WritePreamble("corpus.qex", 0x05);
        uint8_t buf[8192];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, src)) > 0) {
            if (!writer.WriteBytes(buf, n)) std::abort();
        }
        if (!writer.WriteEndLine()) std::abort();
    }
    ::close(fd);
    std::fclose(src);
}

// Armour file -> plain file in 8 KiB reads, as the decryption pipeline drives the reader.
void OursDecode(const std::string& in, const std::string& out, size_t size) {
    SilentInteraction ui;
    auto reader = ArmourReader::OpenFile(in, ui);
    std::FILE* dst = std::fopen(out.c_str(), "wb");
    if (!reader || dst == nullptr || !reader->FindBegin()) std::abort();
    uint8_t buf[8192];
    while (size > 0) {
        const size_t n = std::min(size, sizeof buf);
        if (!reader->ReadBytes(buf, n)) std::abort();
        std::fwrite(buf, 1, n, dst);
        size -= n;
    }
    std::fclose(dst);
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "armour_bench: failed: %s\n", command.c_str());
        std::abort();
    }
}

}  // namespace

int main(int argc, char** argv) {
    size_t mib = 36;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mib") == 0) mib = std::strtoul(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
    }
    if (std::system("command -v base64 >/dev/null 2>&1") != 0) {
        std::printf("armour_bench: no base64 command, nothing to compare\n");
        return 0;
    }
    const std::vector<uint8_t> corpus = BuildMixedCorpus(mib << 20);
    char dir[] = "/tmp/armour-bench-XXXXXX";
    if (::mkdtemp(dir) == nullptr) return 1;
    const std::string d = dir;
    WriteFile(d + "/corpus", corpus);

    Timing oe, od, be, bd;
    for (int round = 0; round < rounds; ++round) {
        Measure(oe, [&] { OursEncode(d + "/corpus", d + "/ours.qex"); });
        Measure(be, [&] { Run("base64 " + d + "/corpus > " + d + "/peer.b64"); });
        Measure(od, [&] { OursDecode(d + "/ours.qex", d + "/ours.out", corpus.size()); });
        Measure(bd, [&] { Run("base64 -d " + d + "/peer.b64 > " + d + "/peer.out"); });
    }
    // Both sides must give back the corpus.
    Run("cmp -s " + d + "/corpus " + d + "/ours.out && cmp -s " + d + "/corpus " + d + "/peer.out");
    const size_t oursText = FileSize(d + "/ours.qex"), peerText = FileSize(d + "/peer.b64");
    Run("rm -rf " + d);

    const double size = static_cast<double>(corpus.size()) / (1 << 20);
    auto speed = [&](const std::vector<double>& t) { return size / Median(t); };
    std::printf(
        "Armour on a %zu MiB mixed corpus, file to file, %d interleaved rounds, medians in "
        "MiB/s of data\n",
        mib, rounds);
    std::printf("%-8s %9s %9s %7s  %9s %9s %7s\n", "", "cpu ours", "base64", "ratio", "wall ours",
                "base64", "ratio");
    auto row = [&](const char* name, const Timing& ours, const Timing& peer) {
        const double cpuRatio = speed(ours.cpu) / speed(peer.cpu);
        std::printf("%-8s %9.1f %9.1f %6.2fx  %9.1f %9.1f %6.2fx  goal 1.0x (cpu) %s\n", name,
                    speed(ours.cpu), speed(peer.cpu), cpuRatio, speed(ours.wall), speed(peer.wall),
                    speed(ours.wall) / speed(peer.wall), cpuRatio >= 1.0 ? "met" : "MISSED");
    };
    row("encode", oe, be);
    row("decode", od, bd);
    std::printf("text size: ours %.1f%%, base64 %.1f%% of the data\n",
                100.0 * oursText / corpus.size(), 100.0 * peerText / corpus.size());
    return 0;
}
