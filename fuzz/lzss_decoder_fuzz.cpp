// Any byte string is an LZSS stream: expanding it must stay in bounds and produce at most 9
// output bytes per input byte. The same bytes, compressed and expanded again, must come back.
// The first byte picks the reader's piece size, so chunk boundaries fall everywhere.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "container/lzss.h"

namespace {

struct PieceReader {
    const uint8_t* data;
    size_t size;
    size_t step;
    size_t pos = 0;
    size_t operator()(uint8_t* buf, size_t capacity) {
        size_t n = size - pos;
        if (n > step) n = step;
        if (n > capacity) n = capacity;
        if (n > 0) std::memcpy(buf, data + pos, n);
        pos += n;
        return n;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t step = 1 + data[0] * 37u;
    ++data;
    --size;

    size_t expanded = 0;
    PieceReader reader{data, size, step};
    sarvel::Decompress(std::ref(reader), [&](const uint8_t*, size_t count) {
        if (count > sarvel::kLzssChunk) std::abort();
        expanded += count;
        return true;
    });
    if (expanded > size * 9) std::abort();

    std::vector<uint8_t> packed;
    PieceReader plain{data, size, step};
    sarvel::LzssCompressor coder;
    coder.Compress(std::ref(plain), [&](const uint8_t* buf, size_t count) {
        if (count > 0) packed.insert(packed.end(), buf, buf + count);
        return true;
    });
    std::vector<uint8_t> back;
    PieceReader packedReader{packed.data(), packed.size(), step};
    sarvel::Decompress(std::ref(packedReader), [&](const uint8_t* buf, size_t count) {
        if (count > 0) back.insert(back.end(), buf, buf + count);
        return true;
    });
    if (back.size() != size || (size != 0 && std::memcmp(back.data(), data, size) != 0)) {
        std::abort();
    }
    return 0;
}
