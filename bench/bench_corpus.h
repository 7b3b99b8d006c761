/*
 * Builds a reproducible byte corpus of a requested size, and offers helpers to write bytes to a
 * file and read a file's size back. BuildMixedCorpus seeds its own Mersenne Twister with a fixed
 * value, so repeated calls with the same size give the same bytes in one build. It fills the
 * output one block at a time, cycling through word text, indented code-like lines and packed
 * binary records. Each generator runs slightly past its block end, and the overshoot is cut off
 * before the block is appended. WriteFile and FileSize give no error report: FileSize answers 0
 * when it can't tell.
 */
#pragma once
// A deterministic mixed corpus for the compression and armour benchmarks: English-like text,
// source-code-like text and binary-like records, in alternating blocks of 256 KiB.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace sarvel {

// Returns exactly size bytes. Each pass sets end to at most 256 KiB past the current length,
// capped at size, then fills, trims and appends one block and moves to the next kind. For example,
// size 600 KiB gives text for 0–256 KiB, code for 256–512 KiB and records for 512–600 KiB. Size 0
// returns an empty vector.
inline std::vector<uint8_t> BuildMixedCorpus(size_t size) {
    // The most common words come first, because the text generator draws low indices far more
    // often. The record generator picks its names uniformly from the same list.
    static const char* const kWords[] = {
        "the",     "of",        "and",    "to",          "a",          "in",       "is",
        "it",      "that",      "was",    "for",         "on",         "are",      "with",
        "as",      "his",       "they",   "be",          "at",         "one",      "have",
        "this",    "from",      "by",     "hot",         "word",       "but",      "what",
        "some",    "we",        "can",    "out",         "other",      "were",     "all",
        "there",   "when",      "up",     "use",         "your",       "how",      "said",
        "an",      "each",      "she",    "which",       "do",         "their",    "time",
        "if",      "will",      "way",    "about",       "many",       "then",     "them",
        "write",   "would",     "like",   "so",          "these",      "her",      "long",
        "make",    "thing",     "see",    "him",         "two",        "has",      "look",
        "more",    "day",       "could",  "go",          "come",       "did",      "number",
        "sound",   "no",        "most",   "people",      "my",         "over",     "know",
        "water",   "than",      "call",   "first",       "who",        "may",      "down",
        "side",    "been",      "now",    "find",        "encryption", "password", "window",
        "message", "container", "armour", "compression", "signature",  "recipient"};
    // Fragments are drawn uniformly. Some carry their own braces and newlines, so generated lines
    // can span several physical lines.
    static const char* const kCode[] = {"if (",
                                        "for (size_t i = 0; i < ",
                                        "return ",
                                        "const auto ",
                                        "std::vector<uint8_t> ",
                                        "buffer",
                                        "count",
                                        "offset",
                                        "->next",
                                        ".size()",
                                        " == nullptr",
                                        "++i",
                                        "state_",
                                        "uint32_t ",
                                        "static ",
                                        "void ",
                                        "bool ",
                                        "}\n",
                                        "{\n",
                                        ");\n",
                                        " = ",
                                        " + ",
                                        "[i]",
                                        "// ",
                                        "reader",
                                        "writer",
                                        "line",
                                        "ui.message(Box::Error, \"",
                                        "\");\n"};
    // With a fixed seed every benchmark run compresses or encodes the same bytes, so timings stay
    // comparable across runs.
    std::mt19937 rng(20240607);
    std::vector<uint8_t> out;
    out.reserve(size);
    int kind = 0;
    while (out.size() < size) {
        // The cap at size means the final block can be shorter than 256 KiB.
        const size_t end = std::min(size, out.size() + (256u << 10));
        std::string block;
        if (kind == 0) {
            // The loop stops only once the block reaches end, so it overshoots by at most one word
            // and separator. The resize below removes that overshoot.
            while (out.size() + block.size() < end) {
                // Roughly Zipf: small indices far more often.
                const double u = std::uniform_real_distribution<double>(0, 1)(rng);
                // Cubing a uniform u in [0,1) pushes indices toward 0. u = 0.5 gives 0.125 × 105 =
                // 13.1, which is index 13, so about half of all draws land on the first 14 words.
                // Because u < 1, the index stays below the array size.
                const size_t w = static_cast<size_t>(std::pow(u, 3.0) * std::size(kWords));
                block += kWords[w];
                // r ranges over 0..19, so 1 in 20 words ends a sentence with ".\n", 1 in 20 gets a
                // comma, and the rest get a space.
                const unsigned r = rng() % 20;
                block += r == 0 ? ".\n" : r == 1 ? ", " : " ";
            }
        } else if (kind == 1) {
            // Nesting depth runs from 0 to 4 levels of four spaces and changes by −1, 0 or +1
            // after every line.
            int indent = 0;
            while (out.size() + block.size() < end) {
                block.append(static_cast<size_t>(indent) * 4, ' ');
                // Each line has 2 to 7 fragments.
                for (int k = 0, n = 2 + static_cast<int>(rng() % 6); k < n; ++k) {
                    block += kCode[rng() % std::size(kCode)];
                    // A number below 1000 follows a fragment one time in five.
                    if (rng() % 5 == 0) block += std::to_string(rng() % 1000);
                }
                block += ";\n";
                indent = std::max(0, std::min(4, indent + static_cast<int>(rng() % 3) - 1));
            }
        } else {
            // A record is at least 30 bytes: 24 of fields, 4 of float, a word and its NUL
            // terminator. Optional zero runs and noise make record lengths vary.
            while (out.size() + block.size() < end) {
                // A record: id, small counters, a float, a name, sometimes a zero run or noise.
                uint32_t fields[6] = {static_cast<uint32_t>(out.size() + block.size()),
                                      static_cast<uint32_t>(rng() % 16),
                                      static_cast<uint32_t>(rng() % 1000),
                                      0,
                                      1,
                                      static_cast<uint32_t>(rng() % 3)};
                // Fields and the float are copied in host byte order, so the record bytes differ
                // between little- and big-endian machines. The first field is the record's offset
                // in the corpus, truncated to 32 bits.
                block.append(reinterpret_cast<const char*>(fields), sizeof fields);
                // Values run from 0.00 to 99.99 in steps of 0.01.
                const float f = static_cast<float>(rng() % 10000) / 100.0f;
                block.append(reinterpret_cast<const char*>(&f), sizeof f);
                block += kWords[rng() % std::size(kWords)];
                block.push_back('\0');
                // One record in eight gets a run of 0 to 63 zero bytes, and that run can be empty.
                if (rng() % 8 == 0) block.append(rng() % 64, '\0');
                // One record in six gets 24 noise bytes, each taken from the low byte of a
                // generator output.
                if (rng() % 6 == 0) {
                    for (int k = 0; k < 24; ++k) block.push_back(static_cast<char>(rng()));
                }
            }
        }
        // Only shrinks, since the loop above ran until the block reached end.
        block.resize(end - out.size());
        out.insert(out.end(), block.begin(), block.end());
        kind = (kind + 1) % 3;
    }
    return out;
}

// If the file can't be opened, the function returns without writing and without any report.
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// Measures the size by seeking to the end and reading the position. A missing file or a failing
// ftell both give 0, just like an empty file.
inline size_t FileSize(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return 0;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n < 0 ? 0 : static_cast<size_t>(n);
}

}  // namespace sarvel
