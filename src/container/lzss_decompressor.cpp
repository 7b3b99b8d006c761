// The LZSS decoder. Instead of a separate ring it keeps the last 4096 output bytes in front
// of the output chunk: a match's ring position becomes a distance back from the current
// output byte (1 to 4096), and the copy reads straight from the bytes already produced. The
// history starts as 4096 zero bytes, like the encoder's ring.

#include <cstring>
#include <memory>

#include "container/lzss.h"

namespace sarvel {

namespace {

constexpr size_t kHistory = kLzssN;
// Room behind the chunk for the item that crosses its end and for 8-byte copy overshoot.
constexpr size_t kSlack = 64;
constexpr size_t kChunkEnd = kHistory + kLzssChunk;
// Bytes of input one whole group needs at most: the flag byte and eight 2-byte matches.
constexpr size_t kGroupMax = 17;

class Decoder {
  public:
    Decoder(const ChunkReader& reader, const ChunkWriter& writer)
        : reader_(reader),
          writer_(writer),
          buf_(new uint8_t[kChunkEnd + kSlack]()),
          in_(new uint8_t[kLzssChunk]) {}

    bool Run() {
        for (;;) {
            if (!FlushIfFull()) return false;
            if (inFill_ - inPos_ >= kGroupMax) {
                if (!FastGroup()) return false;
            } else if (!SlowGroup()) {
                break;
            }
        }
        if (stopped_) return false;
        return writer_(buf_.get() + kHistory, out_ - kHistory);
    }

  private:
    // Next input byte, fetching the next chunk when the current one is used up; -1 at the end.
    int GetByte() {
        if (inPos_ == inFill_) {
            if (inEnd_) return -1;
            const size_t n = reader_(in_.get(), kLzssChunk);
            inPos_ = 0;
            inFill_ = n < kLzssChunk ? n : kLzssChunk;
            if (inFill_ == 0) {
                inEnd_ = true;
                return -1;
            }
        }
        return in_[inPos_++];
    }

    // Hands a full chunk to the writer and keeps the last 4096 bytes as history.
    bool FlushIfFull() {
        if (out_ < kChunkEnd) return true;
        if (!writer_(buf_.get() + kHistory, kLzssChunk)) {
            stopped_ = true;
            return false;
        }
        std::memmove(buf_.get(), buf_.get() + kLzssChunk, out_ - kLzssChunk);
        out_ -= kLzssChunk;
        return true;
    }

    void Literal(uint8_t c) {
        buf_[out_++] = c;
        ring_ = (ring_ + 1) & (kLzssN - 1);
    }

    void Match(uint8_t a, uint8_t b) {
        const unsigned position = a | ((b & 0xF0u) << 4);
        const unsigned length = (b & 0x0Fu) + kLzssThreshold + 1;
        unsigned distance = (ring_ - position) & (kLzssN - 1);
        if (distance == 0) distance = kLzssN;
        uint8_t* dst = buf_.get() + out_;
        const uint8_t* src = dst - distance;
        if (distance >= 8) {
            // Whole words; each reads only bytes that are final by then.
            for (unsigned k = 0; k < length; k += 8) std::memcpy(dst + k, src + k, 8);
        } else {
            for (unsigned k = 0; k < length; ++k) dst[k] = src[k];
        }
        out_ += length;
        ring_ = (ring_ + length) & (kLzssN - 1);
    }

    // One group with all its input bytes already in the chunk.
    bool FastGroup() {
        const uint8_t* in = in_.get() + inPos_;
        unsigned flags = *in++;
        for (int item = 0; item < 8; ++item) {
            if (!FlushIfFull()) return false;
            if (flags & 1) {
                Literal(*in++);
            } else {
                Match(in[0], in[1]);
                in += 2;
            }
            flags >>= 1;
        }
        inPos_ = static_cast<size_t>(in - in_.get());
        return true;
    }

    // One group read byte by byte; false when the input ends (quietly, anywhere in it) or the
    // writer stopped.
    bool SlowGroup() {
        const int f = GetByte();
        if (f < 0) return false;
        unsigned flags = static_cast<unsigned>(f);
        for (int item = 0; item < 8; ++item) {
            if (!FlushIfFull()) return false;
            if (flags & 1) {
                const int c = GetByte();
                if (c < 0) return false;
                Literal(static_cast<uint8_t>(c));
            } else {
                const int a = GetByte();
                if (a < 0) return false;
                const int b = GetByte();
                if (b < 0) return false;
                Match(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
            }
            flags >>= 1;
        }
        return true;
    }

    const ChunkReader& reader_;
    const ChunkWriter& writer_;
    std::unique_ptr<uint8_t[]> buf_;
    std::unique_ptr<uint8_t[]> in_;
    size_t out_ = kHistory;
    unsigned ring_ = kLzssStart;
    size_t inPos_ = 0;
    size_t inFill_ = 0;
    bool inEnd_ = false;
    bool stopped_ = false;
};

}  // namespace

bool Decompress(const ChunkReader& reader, const ChunkWriter& writer) {
    Decoder decoder(reader, writer);
    return decoder.Run();
}

}  // namespace sarvel
