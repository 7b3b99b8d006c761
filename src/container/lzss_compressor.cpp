// The LZSS encoder: hash chains over the last 4095 positions find the matches, and a lazy step
// looks one byte ahead before it commits to a match, sending a literal instead when the next
// position starts a longer one.
//
// The input sits in one linear buffer behind 4096 bytes of history (at first the zero window
// both sides start from), so a match is a distance back from the current byte and every
// comparison reads straight from the buffer. Hash heads and chain links hold 32-bit stream
// positions; a candidate is only ever used through its distance, which must be 1..4095 and is
// checked against the bytes themselves, so stale links (even after the positions wrap around
// past 4 GiB) can cost a probe but never produce a wrong match.
//
// Nothing depends on how the reader cuts its chunks: every decision looks at the bytes up to
// 18 past the current one, which are always read before it is taken (or the end is known).

#include <algorithm>
#include <bit>
#include <cstring>

#include "container/lzss.h"

namespace sarvel {

namespace {

constexpr uint32_t kHistory = kLzssN;  // bytes kept before the current one
constexpr uint32_t kMaxDistance = kLzssN - 1;
constexpr uint32_t kMinMatch = kLzssThreshold + 1;
// Room for the history, a stretch of input, one more reader chunk and the padding that lets
// the 8-byte comparisons and the 3-byte hash run past the last byte.
constexpr size_t kSpan = 8 * kLzssChunk;
constexpr size_t kPadding = 32;
constexpr size_t kBufferSize = kHistory + kSpan + kLzssChunk + kPadding;
// Bytes that must be in the buffer past the current one before a decision: the longest match
// at the next position (for the lazy step) and the bytes its hash reads.
constexpr size_t kLookAhead = kLzssF + 4;

constexpr unsigned kHashBits = 13;
// Match search effort: chain links followed per position, fewer when the match in hand is
// already good, and no look-ahead at all once the match in hand is long. Chosen on the mixed
// benchmark corpus for a smaller output than the longest-match tree search at twice its speed.
constexpr unsigned kMaxChain = 96;
constexpr unsigned kGoodMatch = 8;
constexpr unsigned kLazyLimit = 14;
// Stream position of the first input byte; positions below it are the zero history.
constexpr uint32_t kFirstPosition = kHistory;
// History positions entered in the chains before the first byte, so that leading zeros match.
constexpr size_t kSeededHistory = 16;

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Index of the first byte in which two loaded words differ (they must differ).
unsigned FirstDifference(uint64_t x) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<unsigned>(std::countr_zero(x)) >> 3;
    } else {
        return static_cast<unsigned>(std::countl_zero(x)) >> 3;
    }
}

// Count of equal leading bytes of a and b, at most 18.
unsigned CommonLength(const uint8_t* a, const uint8_t* b) {
    if (const uint64_t x = Load64(a) ^ Load64(b)) return FirstDifference(x);
    if (const uint64_t x = Load64(a + 8) ^ Load64(b + 8)) return 8 + FirstDifference(x);
    if (a[16] != b[16]) return 16;
    return a[17] != b[17] ? 17 : kLzssF;
}

}  // namespace

struct LzssCompressor::State {
    uint8_t buf[kBufferSize];
    uint32_t head[1u << kHashBits];
    uint32_t prev[kLzssN];  // chain link of stream position p at p mod 4096

    uint32_t bufBase;  // stream position of buf[0]
    size_t filled;     // bytes of buf in use
    bool inEnd;

    uint8_t codeBuf[17];
    unsigned codePtr;
    uint8_t mask;
    uint8_t out[kLzssChunk];
    size_t outCount;

    const ChunkReader* reader;
    const ChunkWriter* writer;
    bool stopped;

    void Reset();
    size_t EnsureLookAhead(size_t at);
    uint32_t Hash(size_t at) const;
    void Insert(size_t at);
    unsigned FindMatch(size_t at, unsigned chain, unsigned& distance);
    void PutByte(uint8_t b);
    void EndItem();
    void Literal(size_t at);
    void Match(size_t at, unsigned length, unsigned distance);
    void FlushCode();
    void Encode();
};

void LzssCompressor::State::Reset() {
    std::memset(buf, 0, kHistory + kPadding);
    std::memset(head, 0, sizeof head);
    std::memset(prev, 0, sizeof prev);
    bufBase = 0;
    filled = kHistory;
    inEnd = false;
    codeBuf[0] = 0;
    codePtr = 1;
    mask = 1;
    outCount = 0;
    stopped = false;
}

// Reads until the bytes up to kLookAhead past `at` are in the buffer or the input has ended,
// and returns where `at` is now: sliding the buffer keeps only the 4096 bytes before it.
size_t LzssCompressor::State::EnsureLookAhead(size_t at) {
    while (!inEnd && filled < at + kLookAhead) {
        if (filled + kLzssChunk > kBufferSize - kPadding) {
            const size_t shift = at - kHistory;
            std::memmove(buf, buf + shift, filled - shift);
            filled -= shift;
            at -= shift;
            bufBase += static_cast<uint32_t>(shift);
        }
        const size_t n = std::min((*reader)(buf + filled, kLzssChunk), kLzssChunk);
        if (n == 0) {
            inEnd = true;
            // The hash and the word comparisons near the end read these.
            std::memset(buf + filled, 0, kPadding);
        } else {
            filled += n;
        }
    }
    return at;
}

inline uint32_t LzssCompressor::State::Hash(size_t at) const {
    const uint32_t v = buf[at] | (uint32_t{buf[at + 1]} << 8) | (uint32_t{buf[at + 2]} << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
}

inline void LzssCompressor::State::Insert(size_t at) {
    const uint32_t position = bufBase + static_cast<uint32_t>(at);
    const uint32_t h = Hash(at);
    prev[position & (kLzssN - 1)] = head[h];
    head[h] = position;
}

// Enters `at` in its chain and returns the longest match found for it (0 when none of 3 bytes
// or more), cut to the bytes left in the input. An equally long match further back does not
// replace a closer one.
unsigned LzssCompressor::State::FindMatch(size_t at, unsigned chain, unsigned& distance) {
    const uint32_t position = bufBase + static_cast<uint32_t>(at);
    const uint32_t h = Hash(at);
    uint32_t candidate = head[h];
    prev[position & (kLzssN - 1)] = candidate;
    head[h] = position;

    const unsigned cap = static_cast<unsigned>(std::min<size_t>(kLzssF, filled - at));
    const uint8_t* here = buf + at;
    unsigned best = 0;
    for (; chain > 0; --chain) {
        const uint32_t d = position - candidate;
        if (d - 1 >= kMaxDistance) break;
        const uint8_t* there = here - d;
        // The byte that would make this one longer than the best so far decides first.
        if (there[best] == here[best]) {
            const unsigned length = CommonLength(here, there);
            if (length > best) {
                best = length;
                distance = d;
                if (best >= cap) break;
            }
        }
        candidate = prev[candidate & (kLzssN - 1)];
    }
    best = std::min(best, cap);
    return best >= kMinMatch ? best : 0;
}

inline void LzssCompressor::State::PutByte(uint8_t b) {
    out[outCount++] = b;
    if (outCount == kLzssChunk) {
        if (!stopped && !(*writer)(out, kLzssChunk)) stopped = true;
        outCount = 0;
    }
}

void LzssCompressor::State::FlushCode() {
    for (unsigned i = 0; i < codePtr; ++i) PutByte(codeBuf[i]);
    codeBuf[0] = 0;
    codePtr = 1;
    mask = 1;
}

inline void LzssCompressor::State::EndItem() {
    mask = static_cast<uint8_t>(mask << 1);
    if (mask == 0) FlushCode();
}

inline void LzssCompressor::State::Literal(size_t at) {
    codeBuf[0] |= mask;
    codeBuf[codePtr++] = buf[at];
    EndItem();
}

// A match goes out as the ring position of its source: the first input byte sits at ring
// position 4078, so stream position p is ring position p - 18 (mod 4096).
inline void LzssCompressor::State::Match(size_t at, unsigned length, unsigned distance) {
    const uint32_t source = bufBase + static_cast<uint32_t>(at) - distance;
    const unsigned ring = (source - (kFirstPosition - kLzssStart)) & (kLzssN - 1);
    codeBuf[codePtr++] = static_cast<uint8_t>(ring);
    codeBuf[codePtr++] = static_cast<uint8_t>(((ring >> 8) << 4) + (length - kMinMatch));
    EndItem();
}

void LzssCompressor::State::Encode() {
    EnsureLookAhead(kHistory);
    if (filled == kHistory) return;  // empty input: no output at all
    for (size_t at = kHistory - kSeededHistory; at < kHistory; ++at) Insert(at);

    size_t at = kHistory;
    unsigned length = 0;
    unsigned distance = 0;
    bool known = false;  // length and distance already hold the match at `at`
    for (;;) {
        at = EnsureLookAhead(at);
        if (at >= filled || stopped) break;
        if (!known) length = FindMatch(at, kMaxChain, distance);
        known = false;
        if (length == 0) {
            Literal(at);
            at += 1;
            continue;
        }
        size_t inserted = 1;
        if (length < kLazyLimit && at + 1 < filled) {
            unsigned nextDistance = 0;
            const unsigned next =
                FindMatch(at + 1, length >= kGoodMatch ? kMaxChain / 4 : kMaxChain, nextDistance);
            if (next > length) {
                // A literal now; the longer match is the next item.
                Literal(at);
                at += 1;
                length = next;
                distance = nextDistance;
                known = true;
                continue;
            }
            inserted = 2;
        }
        Match(at, length, distance);
        for (size_t k = inserted; k < length; ++k) Insert(at + k);
        at += length;
    }
    // The last group always goes out, even when it holds only its flag byte.
    if (!stopped) FlushCode();
}

LzssCompressor::LzssCompressor() : state_(std::make_unique<State>()) {}

LzssCompressor::~LzssCompressor() = default;

bool LzssCompressor::Compress(const ChunkReader& reader, const ChunkWriter& writer) {
    State& st = *state_;
    st.Reset();
    st.reader = &reader;
    st.writer = &writer;
    st.Encode();
    if (st.stopped) return false;
    return writer(st.out, st.outCount);
}

}  // namespace sarvel
