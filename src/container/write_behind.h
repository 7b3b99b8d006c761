#pragma once
// Writes behind the cipher: the caller queues bytes, a thread of their own hands them to the
// sink in slabs while the caller goes on with the next ones. Memory stays at kSlabs slabs of
// kSlab bytes. A failed write stops the stream; the caller learns of it at its next write or
// at complete(), with the errno of the failure.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/slab_pipe.h"

namespace sarvel {

// Entries from this size on are read ahead and written behind the cipher; for smaller ones
// starting the threads costs more than it saves.
constexpr uint64_t kOverlapFrom = 64 * 1024;

class WriteBehind {
  public:
    static constexpr size_t kSlab = 256 * 1024;
    static constexpr size_t kSlabs = 4;

    // The sink runs on the writing thread (or in line, when no thread can be started); it
    // returns false on a failure and leaves errno telling why.
    using Sink = std::function<bool(const uint8_t* data, size_t length)>;
    explicit WriteBehind(Sink sink);
    // Drops what was queued but not yet written; the sink is not called any more afterwards.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Queues the bytes; false once a write has failed.
    bool write(const uint8_t* data, size_t length);
    // Writes everything queued and waits for it; false when a write failed. Nothing may be
    // queued afterwards.
    bool complete();
    // The errno of the failed write (EIO when the sink did not say).
    int error() const { return error_ != 0 ? error_ : pipe_.closeNote(); }

  private:
    void drain(SlabPipe& pipe);

    Sink sink_;
    bool started_ = false;
    bool inline_ = false;  // no thread: the sink is called at once
    int error_ = 0;        // a failure in line
    uint8_t* slab_ = nullptr;
    size_t filled_ = 0;
    SlabPipe pipe_;
};

}  // namespace sarvel
