/*
 * Hands out pattern through Next, which on its first call starts a worker running Generate to keep
 * the pipe's slabs filled, then cuts each taken slab into consecutive pieces; if no worker starts,
 * Next fills its own slab on every call.
 */
#include "wipe/wipe_pattern_feed.h"

#include "platform/secure_memory.h"

namespace sarvel {

WipePatternFeed::WipePatternFeed(GeneralRandom& random) : pattern_(random), pipe_(kSlab, kSlabs) {}

WipePatternFeed::~WipePatternFeed() {
    // The worker is stopped before the inline slab is zeroed.
    pipe_.stop();
    if (inlineSlab_) secureZero(inlineSlab_.get(), kSlab);
}

void WipePatternFeed::Generate(SlabPipe& pipe) {
    while (uint8_t* slab = pipe.fillable()) {
        pattern_.Fill(kSlab, slab);
        pipe.publish(kSlab);
    }
}

const uint8_t* WipePatternFeed::Next(size_t length) {
    // Requests of 4096 bytes take 16 calls per 65536-byte slab before the next slab is taken.
    if (holding_ && offset_ + length <= held_.length) {
        const uint8_t* bytes = held_.data + offset_;
        offset_ += length;
        return bytes;
    }
    if (!started_) {
        started_ = true;
        if (!pipe_.startWorker([this](SlabPipe& pipe) { Generate(pipe); }))
            inlineSlab_.reset(new uint8_t[kSlab]);
    }
    if (inlineSlab_) {
        pattern_.Fill(length, inlineSlab_.get());
        return inlineSlab_.get();
    }
    if (holding_) pipe_.release();
    holding_ = pipe_.take(held_);
    // The generator ends only when the feed goes, so a slab always comes.
    offset_ = length;
    return held_.data;
}

}  // namespace sarvel
