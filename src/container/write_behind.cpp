/*
 * Decouples the caller from a slow sink. On the first write it tries to start a worker thread that
 * takes filled slabs from the SlabPipe and passes them to the sink. If the thread cannot start,
 * every later write calls the sink directly and keeps its failure in error_. The caller fills a
 * slab, publishes it when full, and complete() publishes the partial last slab and waits for the
 * pipe to drain.
 */
#include "container/write_behind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sarvel {

WriteBehind::WriteBehind(Sink sink) : sink_(std::move(sink)), pipe_(kSlab, kSlabs) {}

WriteBehind::~WriteBehind() {
    // Stopping the pipe ends the worker without waiting for queued slabs.
    pipe_.stop();
}

// The writing thread: every slab in turn until the stream ends or a write fails.
void WriteBehind::drain(SlabPipe& pipe) {
    SlabPipe::Slab slab;
    while (pipe.take(slab)) {
        // errno is cleared before each sink call, so a stale value is never reported as the
        // reason; a silent failure becomes EIO.
        errno = 0;
        if (!sink_(slab.data, slab.length)) {
            // Closing the pipe with the errno stops the stream; the caller sees it through
            // closed() on its next write and through drain() in complete().
            pipe.close(errno != 0 ? errno : EIO);
            return;
        }
        pipe.release();
    }
}

bool WriteBehind::write(const uint8_t* data, size_t length) {
    if (!started_) {
        started_ = true;
        inline_ = !pipe_.startWorker([this](SlabPipe& pipe) { drain(pipe); });
    }
    if (inline_) {
        if (error_ != 0) return false;
        errno = 0;
        if (length == 0 || sink_(data, length)) return true;
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    while (length > 0) {
        if (!slab_) {
            slab_ = pipe_.fillable();
            filled_ = 0;
            // No slab comes back once the pipe is closed, so the write fails here.
            if (!slab_) return false;
        }
        const size_t take = std::min(length, kSlab - filled_);
        std::memcpy(slab_ + filled_, data, take);
        filled_ += take;
        data += take;
        length -= take;
        if (filled_ == kSlab) {
            pipe_.publish(filled_);
            slab_ = nullptr;
        }
    }
    // Bytes may sit queued in a slab that is not yet full, so true means only that no failure is
    // known so far.
    return !pipe_.closed();
}

bool WriteBehind::complete() {
    // Inline writes have already reached the sink, so only a stored failure is left to report.
    if (!started_ || inline_) return error_ == 0;
    if (slab_ && filled_ > 0) pipe_.publish(filled_);
    slab_ = nullptr;
    return pipe_.drain();
}

}  // namespace sarvel
