#include "container/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../../bench/bench_corpus.h"

namespace sarvel {
namespace {

using Bytes = std::vector<uint8_t>;

// Hands out data in pieces of at most `step` bytes and counts the calls.
struct VectorReader {
    explicit VectorReader(const Bytes& d, size_t s = kLzssChunk) : data(d), step(s) {}
    const Bytes& data;
    size_t step;
    size_t pos = 0;
    int callsAfterEnd = 0;
    bool ended = false;
    std::vector<size_t> capacities;

    size_t operator()(uint8_t* buf, size_t capacity) {
        capacities.push_back(capacity);
        if (ended) ++callsAfterEnd;
        const size_t n = std::min({capacity, step, data.size() - pos});
        if (n > 0) std::memcpy(buf, data.data() + pos, n);
        pos += n;
        if (n == 0) ended = true;
        return n;
    }
};

// Collects output and the size of every chunk handed over.
struct VectorWriter {
    Bytes out;
    std::vector<size_t> chunks;
    bool operator()(const uint8_t* buf, size_t count) {
        chunks.push_back(count);
        if (count > 0) out.insert(out.end(), buf, buf + count);
        return true;
    }
};

Bytes Compress(const Bytes& input, VectorWriter* chunks = nullptr, size_t step = kLzssChunk) {
    VectorReader reader{input, step};
    VectorWriter writer;
    LzssCompressor coder;
    EXPECT_TRUE(coder.Compress(std::ref(reader), std::ref(writer)));
    EXPECT_EQ(reader.callsAfterEnd, 0);
    if (chunks != nullptr) *chunks = writer;
    return writer.out;
}

Bytes Expand(const Bytes& stream, VectorWriter* chunks = nullptr, size_t step = kLzssChunk) {
    VectorReader reader{stream, step};
    VectorWriter writer;
    EXPECT_TRUE(Decompress(std::ref(reader), std::ref(writer)));
    if (chunks != nullptr) *chunks = writer;
    return writer.out;
}

Bytes FromString(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// Text with much repetition and many near-equal strings (counters in sorted order), which
// makes deep trees and so exercises the splay step.
Bytes StructuredText(size_t n, uint32_t seed) {
    static const char* words[] = {"encrypt ", "decrypt ", "window ",    "the ", "of ",
                                  "key ",     "ring ",    "armour\r\n", "QEX ", "split "};
    std::mt19937 rng(seed);
    std::string s;
    unsigned counter = 0;
    while (s.size() < n) {
        if (rng() % 4 == 0) {
            char line[32];
            std::snprintf(line, sizeof line, "line %08u;\n", counter++);
            s += line;
        } else {
            s += words[rng() % 10];
        }
    }
    s.resize(n);
    return FromString(s);
}

// Binary-like data: runs, small integers and copies from far back in the window.
Bytes BinaryLike(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        switch (rng() % 4) {
            case 0:
                out.insert(out.end(), 1 + rng() % 40, static_cast<uint8_t>(rng()));
                break;
            case 1:
                for (int i = 0; i < 16; ++i) out.push_back(static_cast<uint8_t>(rng() % 4));
                break;
            case 2:
                if (out.size() > 100) {
                    const size_t back = 1 + rng() % std::min<size_t>(out.size(), 5000);
                    const size_t len = 1 + rng() % 30;
                    for (size_t i = 0; i < len; ++i) out.push_back(out[out.size() - back]);
                }
                break;
            default:
                out.push_back(static_cast<uint8_t>(rng()));
                break;
        }
    }
    out.resize(n);
    return out;
}

TEST(LzssFormat, HandWorkedStreams) {
    struct Case {
        const char* name;
        Bytes input;
        Bytes stream;
    };
    const std::vector<Case> cases = {
        {"empty input writes nothing", {}, {}},
        {"one byte", {0x41}, {0x01, 0x41}},
        // Matches the zero window in the trees, but a match longer than the input is cut
        // to one byte and so goes out as a literal.
        {"one zero byte", {0x00}, {0x01, 0x00}},
        {"eight literals then a lone flag byte",
         FromString("ABCDEFGH"),
         {0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x00}},
        // One literal, then 18-byte matches one byte back that overlap their own output, and
        // a last match of 9, also from the closest copy.
        {"run of 100 identical bytes",
         Bytes(100, 'a'),
         {0x01, 'a', 0xEE, 0xFF, 0x00, 0x0F, 0x12, 0x0F, 0x24, 0x0F, 0x36, 0x0F, 0x48, 0x06}},
        // "abcabcabc": three literals, then one match of 6 reaching back 3 bytes.
        {"short period", FromString("abcabcabc"), {0x07, 'a', 'b', 'c', 0xEE, 0xF3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Compress(c.input), c.stream);
        EXPECT_EQ(Expand(c.stream), c.input);
    }
}

TEST(LzssFormat, MatchIntoUnwrittenWindowReadsZeros) {
    // Position 0 with length 18 reaches back into the part of the window never written.
    const Bytes stream = {0x00, 0x00, 0x0F};
    EXPECT_EQ(Expand(stream), Bytes(18, 0));
    // Twenty zero bytes: matches into the zero window from the very first item.
    const Bytes zeros(20, 0);
    const Bytes packed = Compress(zeros);
    // A match of 18 one byte back into the zero window, then two literals (the matches left
    // are cut to the 2 bytes that remain).
    EXPECT_EQ(packed, (Bytes{0x06, 0xED, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(Expand(packed), zeros);
}

// Size of the greedy parse that always takes the longest match there is (found by brute force
// over the window, zero history included): the parse of the binary-tree encoder this one
// replaced, and so the size it must not exceed.
size_t LongestMatchParseSize(const Bytes& input) {
    auto at = [&](long m) -> uint8_t { return m < 0 ? 0 : input[static_cast<size_t>(m)]; };
    const long n = static_cast<long>(input.size());
    size_t items = 0, bytes = 0;
    for (long k = 0; k < n;) {
        const long len = std::min<long>(18, n - k);
        long best = 0;
        for (long j = std::max<long>(-18, k - 4078); j < k && best < len; ++j) {
            long l = 0;
            while (l < len && at(j + l) == at(k + l)) ++l;
            best = std::max(best, l);
        }
        ++items;
        bytes += best > 2 ? 2 : 1;
        k += best > 2 ? best : 1;
    }
    return n == 0 ? 0 : bytes + items / 8 + 1;
}

TEST(LzssCoder, CompressesAtLeastAsWellAsTheLongestMatchParse) {
    const Bytes sorted = [] {
        std::string s;
        for (int i = 0; i < 700; ++i) s += "k" + std::to_string(100000 + i * 7);
        return FromString(s);
    }();
    for (const Bytes& input : {StructuredText(9000, 1), BinaryLike(9000, 2), sorted}) {
        const Bytes packed = Compress(input);
        EXPECT_LE(packed.size(), LongestMatchParseSize(input));
        EXPECT_EQ(Expand(packed), input);
    }
}

TEST(LzssCoder, BenchmarkCorpusRoundTripsNoLargerThanBefore) {
    // 4 MiB of the benchmark's mixed corpus took 1565829 bytes with the binary-tree encoder.
    const Bytes corpus = BuildMixedCorpus(4u << 20);
    const Bytes packed = Compress(corpus);
    EXPECT_LE(packed.size(), 1565829u);
    EXPECT_EQ(Expand(packed, nullptr, 4093), corpus);
    // The encoder slides its buffer many times here; odd reader pieces still change nothing.
    EXPECT_EQ(Compress(corpus, nullptr, 1000), packed);
}

TEST(LzssCoder, RoundTripsManyShapesAndLengths) {
    const size_t lengths[] = {1,    2,    3,    17,   18,   19,    100,  4095,
                              4096, 4097, 8191, 8192, 8193, 20000, 70001};
    uint32_t seed = 10;
    for (size_t n : lengths) {
        for (const Bytes& input : {RandomBytes(n, seed), StructuredText(n, seed),
                                   BinaryLike(n, seed), Bytes(n, 0), Bytes(n, 0xAB)}) {
            SCOPED_TRACE("length " + std::to_string(n));
            const Bytes packed = Compress(input);
            ASSERT_EQ(Expand(packed), input);
            // Odd reader pieces change nothing on either side.
            ASSERT_EQ(Compress(input, nullptr, 1000), packed);
            ASSERT_EQ(Expand(packed, nullptr, 7), input);
        }
        ++seed;
    }
}

TEST(LzssCoder, ChunkProtocol) {
    const Bytes input = RandomBytes(30000, 5);  // compresses to ~33750 bytes
    VectorReader reader{input};
    VectorWriter writer;
    LzssCompressor coder;
    ASSERT_TRUE(coder.Compress(std::ref(reader), std::ref(writer)));
    // The reader always gets the whole chunk to fill and is not asked again after the end.
    EXPECT_TRUE(std::all_of(reader.capacities.begin(), reader.capacities.end(),
                            [](size_t c) { return c == kLzssChunk; }));
    EXPECT_EQ(reader.callsAfterEnd, 0);
    // Full chunks, then exactly one remainder.
    ASSERT_GE(writer.chunks.size(), 2u);
    for (size_t i = 0; i + 1 < writer.chunks.size(); ++i) EXPECT_EQ(writer.chunks[i], kLzssChunk);
    EXPECT_LT(writer.chunks.back(), kLzssChunk);

    VectorWriter expanded;
    Expand(writer.out, &expanded);
    EXPECT_EQ(expanded.chunks, (std::vector<size_t>{8192, 8192, 8192, 5424}));

    // Empty input: one empty remainder on both sides.
    VectorWriter none;
    Compress({}, &none);
    EXPECT_EQ(none.chunks, std::vector<size_t>{0});
    Expand({}, &none);
    EXPECT_EQ(none.chunks, std::vector<size_t>{0});

    // Output of exactly one chunk: the remainder after it is empty.
    VectorWriter exact;
    Expand(Compress(RandomBytes(kLzssChunk, 11)), &exact);
    EXPECT_EQ(exact.chunks, (std::vector<size_t>{kLzssChunk, 0}));
}

TEST(LzssCoder, StopsWhenTheWriterRefuses) {
    const Bytes input = RandomBytes(40000, 6);
    for (int allowed : {0, 1, 3}) {
        int calls = 0;
        auto writer = [&](const uint8_t*, size_t) { return calls++ < allowed; };
        VectorReader reader{input};
        LzssCompressor coder;
        EXPECT_FALSE(coder.Compress(std::ref(reader), writer));
        EXPECT_EQ(calls, allowed + 1);

        calls = 0;
        const Bytes packed = Compress(input);
        VectorReader packedReader{packed};
        EXPECT_FALSE(Decompress(std::ref(packedReader), writer));
        EXPECT_EQ(calls, allowed + 1);
    }
    // One compressor serves many runs, each from a clean state.
    LzssCompressor coder;
    Bytes first, second;
    VectorReader r1{input}, r2{input};
    coder.Compress(std::ref(r1), [&](const uint8_t* b, size_t c) {
        first.insert(first.end(), b, b + c);
        return true;
    });
    coder.Compress(std::ref(r2), [&](const uint8_t* b, size_t c) {
        second.insert(second.end(), b, b + c);
        return true;
    });
    EXPECT_EQ(first, second);
}

TEST(LzssDecoder, TruncatedStreamsEndQuietlyWithAPrefix) {
    const Bytes input = StructuredText(5000, 7);
    const Bytes packed = Compress(input);
    for (size_t cut = 0; cut < packed.size(); cut += 37) {
        const Bytes part(packed.begin(), packed.begin() + static_cast<long>(cut));
        const Bytes out = Expand(part);
        ASSERT_LE(out.size(), input.size());
        ASSERT_TRUE(std::equal(out.begin(), out.end(), input.begin())) << "cut at " << cut;
    }
    // A group cut after its flag byte or inside a match gives what came before it.
    EXPECT_EQ(Expand({0x01, 'x'}), Bytes{'x'});
    EXPECT_EQ(Expand({0x01, 'x', 0x00}), Bytes{'x'});
}

TEST(LzssDecoder, CorruptedStreamsStayInBounds) {
    // Any byte string is a valid stream; garbage must neither crash nor grow memory.
    const Bytes packed = Compress(BinaryLike(20000, 8));
    std::mt19937 rng(9);
    for (int round = 0; round < 50; ++round) {
        Bytes bad = packed;
        for (int i = 0; i < 20; ++i) bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
        const Bytes out = Expand(bad);
        // Every item yields at most 18 bytes per 2 input bytes.
        ASSERT_LE(out.size(), bad.size() * 9);
    }
    const Bytes allMatches(1000, 0x00);  // flag 0 then matches of 3 at position 0
    // 58 whole groups of eight 3-byte matches, then six matches and a lone byte.
    EXPECT_EQ(Expand(allMatches), Bytes(58 * 8 * 3 + 6 * 3, 0));
}

}  // namespace
}  // namespace sarvel
