#pragma once
// LZSS with a 4096-byte window: a hash-chain encoder and a decoder. The coder sits between
// two pumps: a reader that fills an 8192-byte chunk (0 = end of data) and a writer that takes
// full 8192-byte chunks and one final remainder (possibly empty).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace sarvel {

constexpr size_t kLzssChunk = 8192;

// Stream format: groups of one flag byte and up to eight items. Bit k of the flag byte
// describes item k: set, a literal byte; clear, a match of two bytes a, b meaning window
// position a + (b >> 4) * 256 and length (b & 15) + 3. No header, no length, no end code.

// Both sides start with a ring of zero bytes and write from position kLzssStart on.
constexpr unsigned kLzssN = 4096;                 // ring size
constexpr unsigned kLzssF = 18;                   // longest match
constexpr unsigned kLzssThreshold = 2;            // matches this short go out as literals
constexpr unsigned kLzssStart = kLzssN - kLzssF;  // first write position in the ring

// Fills buf (capacity kLzssChunk) and returns the count; 0 means end of data.
using ChunkReader = std::function<size_t(uint8_t* buf, size_t capacity)>;
// Takes count bytes; returns false to stop the coder (write error or cancel).
using ChunkWriter = std::function<bool(const uint8_t* buf, size_t count)>;

class LzssCompressor {
  public:
    LzssCompressor();
    ~LzssCompressor();
    // Compresses everything the reader yields. Returns false when the writer stopped it.
    bool Compress(const ChunkReader& reader, const ChunkWriter& writer);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Expands a compressed stream. Returns false when the writer stopped it.
bool Decompress(const ChunkReader& reader, const ChunkWriter& writer);

}  // namespace sarvel
