#pragma once
// A bounded hand-over of fixed-size slabs between one producer and one consumer, one of which
// may be a worker thread that the pipe owns: a reader filling slabs ahead of the cipher, a
// writer emptying them behind it, a pattern generator ahead of the wipe. Memory stays at
// `slabs` slabs of `slabSize` bytes whatever flows through, and is wiped when the pipe goes.
//
// Either side may close the pipe (a failure, a cancel): from then on every waiting or later
// call on either side returns at once with nothing, so neither side can be left waiting for
// the other. The destructor stops the pipe as stop() does.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace sarvel {

class SlabPipe {
  public:
    SlabPipe(size_t slabSize, size_t slabs);
    ~SlabPipe();
    SlabPipe(const SlabPipe&) = delete;
    SlabPipe& operator=(const SlabPipe&) = delete;

    size_t slabSize() const { return slabSize_; }

    // Runs work on a thread of its own (it gets this pipe). False when no thread could be
    // started; the caller then does the work itself, in line.
    bool startWorker(std::function<void(SlabPipe&)> work);

    // Producer: the next empty slab to fill, once one is free; null once the pipe is closed.
    uint8_t* fillable();
    // Producer: hands the slab from fillable() over with its first `length` bytes and a
    // value of the producer's own (say, the errno of a read that failed after those bytes).
    void publish(size_t length, int note = 0);
    // Producer: nothing follows the slabs published so far.
    void finish();
    // Producer: finish(), then wait until the consumer has given back every slab or the pipe
    // is closed; true when everything was given back and the pipe is still open.
    bool drain();

    // Consumer: the next published slab, once there is one; false at the end of the stream
    // (after finish(), every slab taken) or once the pipe is closed.
    struct Slab {
        uint8_t* data = nullptr;
        size_t length = 0;
        int note = 0;
    };
    bool take(Slab& slab);
    // Consumer: gives the slab from take() back to the producer.
    void release();

    // Either side: stops the stream. A value other than 0 is kept for the other side.
    void close(int note = 0);
    // The owner: closes the pipe and waits for the worker to return, so that what the worker
    // uses may go.
    void stop();
    bool closed() const;
    int closeNote() const;

  private:
    uint8_t* at(size_t n) { return memory_.get() + (n % slabs_) * slabSize_; }

    const size_t slabSize_;
    const size_t slabs_;
    std::unique_ptr<uint8_t[]> memory_;
    std::unique_ptr<size_t[]> lengths_;
    std::unique_ptr<int[]> notes_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    size_t published_ = 0;  // slabs handed to the consumer so far
    size_t released_ = 0;   // slabs the consumer gave back
    size_t taken_ = 0;      // slabs the consumer took (released_ or one more)
    bool finished_ = false;
    // Set under the mutex; read without it by closed(), which the writing side asks per chunk.
    std::atomic<bool> closed_{false};
    int closeNote_ = 0;
    std::thread worker_;
};

}  // namespace sarvel
