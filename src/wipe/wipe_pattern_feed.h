#pragma once
// Wipe patterns made ahead of the writes: a generator thread fills a few slabs of pattern
// while the wipe writes the one before, so that a pass runs at the speed of the disk rather
// than at the speed of the disk plus the keystream. Memory stays at kSlabs slabs.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "crypto/random.h"
#include "platform/slab_pipe.h"
#include "wipe/wipe_pattern.h"

namespace sarvel {

class WipePatternFeed {
  public:
    static constexpr size_t kSlab = 64 * 1024;
    static constexpr size_t kSlabs = 4;

    // Keys the pattern from the general generator now, exactly as WipePattern does.
    explicit WipePatternFeed(GeneralRandom& random);
    // Stops the generator (also when it waits for room); the pipe wipes the slabs.
    ~WipePatternFeed();
    WipePatternFeed(const WipePatternFeed&) = delete;
    WipePatternFeed& operator=(const WipePatternFeed&) = delete;

    // The next length (at most kSlab) bytes of pattern, valid until the next call. Each call
    // gets bytes no earlier call got. The generator starts with the first call; if no thread
    // can be started the bytes are made here instead.
    const uint8_t* Next(size_t length);

  private:
    void Generate(SlabPipe& pipe);

    WipePattern pattern_;
    std::unique_ptr<uint8_t[]> inlineSlab_;  // no generator thread: Next fills this itself
    bool started_ = false;
    bool holding_ = false;
    SlabPipe::Slab held_;
    size_t offset_ = 0;  // bytes of the held slab already handed out
    SlabPipe pipe_;
};

}  // namespace sarvel
