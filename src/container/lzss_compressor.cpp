// The LZSS encoder: a 4096-byte ring with an 18-byte look-ahead, 256 binary search trees (one
// per first byte) over the strings in the ring, and a splay step that lifts a node found deep
// in its tree up to the root, so that repetitive input keeps the trees shallow.

#include <bit>
#include <cstring>

#include "container/lzss.h"

namespace sarvel {

namespace {

constexpr unsigned kSplayTrigger = 30;

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The 8 bytes as a number that orders like the bytes compared one by one.
uint64_t ByteOrderKey(uint64_t loaded) {
    if constexpr (std::endian::native == std::endian::little) {
        return __builtin_bswap64(loaded);
    } else {
        return loaded;
    }
}

// Index of the first byte in which two loaded words differ (they must differ).
unsigned FirstDifference(uint64_t a, uint64_t b) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<unsigned>(std::countr_zero(a ^ b)) >> 3;
    } else {
        return static_cast<unsigned>(std::countl_zero(a ^ b)) >> 3;
    }
}

}  // namespace

struct LzssCompressor::State {
    // Ring and mirror: bytes N..N+F-2 repeat the first F-1 bytes of the ring, so an 18-byte
    // comparison never wraps.
    uint8_t text[kLzssN + kLzssF - 1];
    // Children of node p: child[2p] is the right child, child[2p + 1] the left one, so
    // that the search picks a side by index rather than by branch. Nodes N+1..N+256 are
    // the roots of the 256 trees (only their right child is used).
    uint16_t child[2 * (kLzssN + 257)];
    uint16_t dad[kLzssN + 1];

    uint16_t& rson(unsigned p) { return child[2 * p]; }
    uint16_t& lson(unsigned p) { return child[2 * p + 1]; }

    uint16_t matchPosition;
    uint16_t matchLength;
    uint16_t probes;

    uint8_t codeBuf[17];
    unsigned codePtr;
    uint8_t mask;

    uint8_t in[kLzssChunk];
    size_t inPos;
    size_t inFill;
    bool inEnd;
    uint8_t out[kLzssChunk];
    size_t outCount;

    const ChunkReader* reader;
    const ChunkWriter* writer;
    bool stopped;

    void Reset();
    int GetByte();
    void PutByte(uint8_t b);
    void FlushCode();
    void InsertNode(unsigned r);
    void DeleteNode(unsigned p);
    void Splay(unsigned x);
    void Rotate(unsigned x);
    void Encode();
};

void LzssCompressor::State::Reset() {
    std::memset(text, 0, sizeof text);
    std::memset(child, 0, sizeof child);
    std::memset(dad, 0, sizeof dad);
    for (unsigned i = kLzssN + 1; i <= kLzssN + 256; ++i) rson(i) = kLzssNil;
    for (unsigned i = 0; i < kLzssN; ++i) dad[i] = kLzssNil;
    matchPosition = 0;
    matchLength = 0;
    probes = 0;
    std::memset(codeBuf, 0, sizeof codeBuf);
    codePtr = 1;
    mask = 1;
    inPos = kLzssChunk;
    inFill = kLzssChunk;
    inEnd = false;
    outCount = 0;
    stopped = false;
}

inline int LzssCompressor::State::GetByte() {
    if (inPos == inFill) {
        if (inEnd) return -1;
        const size_t n = (*reader)(in, kLzssChunk);
        inPos = 0;
        inFill = n < kLzssChunk ? n : kLzssChunk;
        if (inFill == 0) {
            inEnd = true;
            return -1;
        }
    }
    return in[inPos++];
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

// Inserts the string at r into its tree and finds the longest match for it among the
// strings already there. An equally long match further down keeps the earlier node.
//
// The walk loads both children of a node, and the first bytes of both, while the node itself
// is still being compared, so that each step waits for one load rather than two.
void LzssCompressor::State::InsertNode(unsigned r) {
    const uint8_t* key = &text[r];
    const uint64_t head = Load64(key + 1);
    const uint64_t headOrder = ByteOrderKey(head);
    const unsigned root = kLzssN + 1 + key[0];
    rson(r) = lson(r) = kLzssNil;
    unsigned length = 0;
    unsigned position = matchPosition;
    unsigned count = 1;
    unsigned p = rson(root);
    if (p == kLzssNil) {
        rson(root) = static_cast<uint16_t>(r);
        dad[r] = static_cast<uint16_t>(root);
        matchLength = 0;
        probes = 1;
        return;
    }
    uint64_t nodeHead = Load64(&text[p] + 1);
    for (;;) {
        // A missing child is NIL = 4096, whose "first bytes" are still inside the window.
        const unsigned right = child[2 * p];
        const unsigned left = child[2 * p + 1];
        const uint64_t rightHead = Load64(&text[right] + 1);
        const uint64_t leftHead = Load64(&text[left] + 1);

        // Compare bytes 1..17: i is the count of equal bytes including byte 0, and side
        // tells whether the new string sorts below the node's at the first difference.
        unsigned i;
        unsigned side = 0;
        if (head != nodeHead) {
            i = 1 + FirstDifference(head, nodeHead);
            side = headOrder < ByteOrderKey(nodeHead);
        } else {
            const uint8_t* other = &text[p];
            const uint64_t tail = Load64(key + 9);
            const uint64_t otherTail = Load64(other + 9);
            if (tail != otherTail) {
                i = 9 + FirstDifference(tail, otherTail);
                side = ByteOrderKey(tail) < ByteOrderKey(otherTail);
            } else if (key[17] != other[17]) {
                i = 17;
                side = key[17] < other[17];
            } else {
                i = kLzssF;
            }
        }
        if (i > length) {
            position = p;
            length = i;
            if (i >= kLzssF) {
                // Same 18 bytes: the new node takes the old one's place.
                dad[r] = dad[p];
                lson(r) = lson(p);
                rson(r) = rson(p);
                dad[lson(p)] = static_cast<uint16_t>(r);
                dad[rson(p)] = static_cast<uint16_t>(r);
                if (rson(dad[p]) == p) {
                    rson(dad[p]) = static_cast<uint16_t>(r);
                } else {
                    lson(dad[p]) = static_cast<uint16_t>(r);
                }
                dad[p] = kLzssNil;
                break;
            }
        }
        ++count;
        // Pick the side by masking: which side comes next is a coin toss for the branch
        // predictor.
        const uint64_t mask = uint64_t{0} - side;
        const unsigned next = right ^ ((right ^ left) & static_cast<unsigned>(mask));
        if (next == kLzssNil) {
            child[2 * p + side] = static_cast<uint16_t>(r);
            dad[r] = static_cast<uint16_t>(p);
            break;
        }
        p = next;
        nodeHead = rightHead ^ ((rightHead ^ leftHead) & mask);
    }
    matchPosition = static_cast<uint16_t>(position);
    matchLength = static_cast<uint16_t>(length);
    probes = static_cast<uint16_t>(count);
    if (count >= kSplayTrigger) Splay(r);
}

void LzssCompressor::State::DeleteNode(unsigned p) {
    if (dad[p] == kLzssNil) return;
    unsigned q;
    if (rson(p) == kLzssNil) {
        q = lson(p);
    } else if (lson(p) == kLzssNil) {
        q = rson(p);
    } else {
        q = lson(p);
        if (rson(q) != kLzssNil) {
            do {
                q = rson(q);
            } while (rson(q) != kLzssNil);
            rson(dad[q]) = lson(q);
            dad[lson(q)] = dad[q];
            lson(q) = lson(p);
            dad[lson(p)] = static_cast<uint16_t>(q);
        }
        rson(q) = rson(p);
        dad[rson(p)] = static_cast<uint16_t>(q);
    }
    dad[q] = dad[p];
    if (rson(dad[p]) == p) {
        rson(dad[p]) = static_cast<uint16_t>(q);
    } else {
        lson(dad[p]) = static_cast<uint16_t>(q);
    }
    dad[p] = kLzssNil;
}

// Moves x one level up, above its parent, keeping the tree ordered. The parent's parent may
// be a root sentinel, whose only child link is the right one.
void LzssCompressor::State::Rotate(unsigned x) {
    const unsigned p = dad[x];
    const unsigned g = dad[p];
    if (lson(p) == x) {
        lson(p) = rson(x);
        dad[rson(x)] = static_cast<uint16_t>(p);
        rson(x) = static_cast<uint16_t>(p);
    } else {
        rson(p) = lson(x);
        dad[lson(x)] = static_cast<uint16_t>(p);
        lson(x) = static_cast<uint16_t>(p);
    }
    dad[p] = static_cast<uint16_t>(x);
    dad[x] = static_cast<uint16_t>(g);
    if (g > kLzssN || rson(g) == p) {
        rson(g) = static_cast<uint16_t>(x);
    } else {
        lson(g) = static_cast<uint16_t>(x);
    }
}

// Bottom-up splay: lifts x until it hangs directly below its tree's root sentinel.
void LzssCompressor::State::Splay(unsigned x) {
    while (dad[x] < kLzssN) {
        const unsigned p = dad[x];
        const unsigned g = dad[p];
        if (g > kLzssN) {
            Rotate(x);
            return;
        }
        const bool xLeft = lson(p) == x;
        const bool pLeft = lson(g) == p;
        if (xLeft == pLeft) {
            Rotate(p);  // zig-zig
            Rotate(x);
        } else {
            Rotate(x);  // zig-zag
            Rotate(x);
        }
    }
}

void LzssCompressor::State::Encode() {
    unsigned s = 0;
    unsigned r = kLzssStart;
    unsigned len = 0;
    for (; len < kLzssF; ++len) {
        const int c = GetByte();
        if (c < 0) break;
        text[r + len] = static_cast<uint8_t>(c);
    }
    if (len == 0) return;
    for (unsigned i = 1; i <= kLzssF; ++i) InsertNode(r - i);
    InsertNode(r);
    do {
        if (matchLength > len) matchLength = static_cast<uint16_t>(len);
        if (matchLength <= kLzssThreshold) {
            matchLength = 1;
            codeBuf[0] |= mask;
            codeBuf[codePtr++] = text[r];
        } else {
            codeBuf[codePtr++] = static_cast<uint8_t>(matchPosition);
            codeBuf[codePtr++] = static_cast<uint8_t>(((matchPosition >> 8) << 4) +
                                                      (matchLength - (kLzssThreshold + 1)));
        }
        mask = static_cast<uint8_t>(mask << 1);
        if (mask == 0) {
            FlushCode();
            if (stopped) return;
        }
        const unsigned last = matchLength;
        unsigned i = 0;
        for (; i < last; ++i) {
            const int c = GetByte();
            if (c < 0) break;
            DeleteNode(s);
            text[s] = static_cast<uint8_t>(c);
            if (s < kLzssF - 1) text[s + kLzssN] = static_cast<uint8_t>(c);
            s = (s + 1) & (kLzssN - 1);
            r = (r + 1) & (kLzssN - 1);
            InsertNode(r);
        }
        for (; i < last; ++i) {
            DeleteNode(s);
            s = (s + 1) & (kLzssN - 1);
            r = (r + 1) & (kLzssN - 1);
            if (--len != 0) InsertNode(r);
        }
    } while (len > 0);
    // The last group always goes out, even when it holds only its flag byte.
    FlushCode();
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
