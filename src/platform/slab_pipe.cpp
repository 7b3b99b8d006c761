/*
 * Hands slabs over as a ring: count n maps to slab n % slabs. published_ runs ahead for the
 * producer, while taken_ and released_ follow for the consumer. The producer may fill a slab only
 * while fewer than slabs slabs are published but not released. Every counter and flag changes
 * under one mutex, and each change wakes all waiters on one condition variable.
 */
#include "platform/slab_pipe.h"

#include <system_error>

#include "platform/secure_memory.h"

namespace sarvel {

SlabPipe::SlabPipe(size_t slabSize, size_t slabs)
    : slabSize_(slabSize),
      slabs_(slabs),
      memory_(new uint8_t[slabSize * slabs]),
      lengths_(new size_t[slabs]()),
      notes_(new int[slabs]()) {}

SlabPipe::~SlabPipe() {
    // stop runs before the wipe, so any worker has returned before the slab memory is zeroed.
    stop();
    secureZero(memory_.get(), slabSize_ * slabs_);
}

bool SlabPipe::startWorker(std::function<void(SlabPipe&)> work) {
    try {
        worker_ = std::thread([this, work = std::move(work)] { work(*this); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

uint8_t* SlabPipe::fillable() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Example: with 4 slabs, published 6 and released 2, all 4 slabs are out, so the producer
    // waits until a release brings that to 3.
    changed_.wait(lock, [this] { return closed_ || published_ - released_ < slabs_; });
    // The consumer never touches a slab between its release and its next publication.
    return closed_ ? nullptr : at(published_);
}

void SlabPipe::publish(size_t length, int note) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A publication after close is dropped.
        if (closed_) return;
        lengths_[published_ % slabs_] = length;
        notes_[published_ % slabs_] = note;
        ++published_;
    }
    changed_.notify_all();
}

void SlabPipe::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

bool SlabPipe::drain() {
    finish();
    std::unique_lock<std::mutex> lock(mutex_);
    // drain still returns false when the pipe was closed, even if every slab had been given back.
    changed_.wait(lock, [this] { return closed_ || released_ == published_; });
    return !closed_;
}

bool SlabPipe::take(Slab& slab) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || taken_ < published_ || finished_; });
    // finished with everything taken is the normal end of the stream; a close ends it at once.
    if (closed_ || taken_ == published_) return false;
    const size_t n = taken_++;
    slab.data = at(n);
    slab.length = lengths_[n % slabs_];
    slab.note = notes_[n % slabs_];
    return true;
}

void SlabPipe::release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The guard stops an extra release from pushing released_ past taken_.
        if (released_ < taken_) ++released_;
    }
    changed_.notify_all();
}

void SlabPipe::close(int note) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the first close's note is kept.
        if (!closed_) closeNote_ = note;
        closed_ = true;
    }
    changed_.notify_all();
}

void SlabPipe::stop() {
    close();
    if (worker_.joinable()) worker_.join();
}

bool SlabPipe::closed() const {
    return closed_.load(std::memory_order_acquire);
}

int SlabPipe::closeNote() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closeNote_;
}

}  // namespace sarvel
