#include "wipe/wipe_pattern_feed.h"

#include <system_error>

#include "platform/secure_memory.h"

namespace sarvel {

WipePatternFeed::WipePatternFeed(GeneralRandom& random)
    : pattern_(random), memory_(new uint8_t[kSlabs * kSlab]) {}

WipePatternFeed::~WipePatternFeed() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (generator_.joinable()) generator_.join();
    secureZero(memory_.get(), kSlabs * kSlab);
}

void WipePatternFeed::Generate() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || produced_ - consumed_ < kSlabs; });
        if (stop_) return;
        uint8_t* slab = Slab(produced_);
        // The writer never touches a slab between its hand-back and its refill.
        lock.unlock();
        pattern_.Fill(kSlab, slab);
        lock.lock();
        ++produced_;
        changed_.notify_all();
    }
}

const uint8_t* WipePatternFeed::Next(size_t length) {
    if (holding_ && offset_ + length <= kSlab) {
        const uint8_t* bytes = Slab(consumed_) + offset_;
        offset_ += length;
        return bytes;
    }
    if (!started_) {
        started_ = true;
        try {
            generator_ = std::thread(&WipePatternFeed::Generate, this);
        } catch (const std::system_error&) {
            inline_ = true;
        }
    }
    if (inline_) {
        pattern_.Fill(length, memory_.get());
        return memory_.get();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_) {
        ++consumed_;
        changed_.notify_all();
    }
    changed_.wait(lock, [this] { return produced_ > consumed_; });
    holding_ = true;
    offset_ = length;
    return Slab(consumed_);
}

}  // namespace sarvel
