// The bounded hand-over between a producer and a worker thread: everything arrives in order,
// the producer never gets more than the pipe's slabs ahead, and a close from either side
// frees whoever waits.

#include "platform/slab_pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace sarvel {
namespace {

TEST(SlabPipe, SlabsReachTheWorkerInOrderWithTheirLengthsAndNotes) {
    SlabPipe pipe(16, 3);
    std::vector<std::string> seen;
    ASSERT_TRUE(pipe.startWorker([&](SlabPipe& p) {
        SlabPipe::Slab slab;
        while (p.take(slab)) {
            seen.push_back(std::string(reinterpret_cast<char*>(slab.data), slab.length) + "/" +
                           std::to_string(slab.note));
            p.release();
        }
    }));
    std::vector<std::string> sent;
    for (int i = 0; i < 50; ++i) {
        uint8_t* slab = pipe.fillable();
        ASSERT_NE(nullptr, slab);
        const std::string text = "slab " + std::to_string(i);
        std::memcpy(slab, text.data(), text.size());
        pipe.publish(text.size(), i % 7);
        sent.push_back(text + "/" + std::to_string(i % 7));
    }
    EXPECT_TRUE(pipe.drain());
    EXPECT_EQ(sent, seen);  // drain() returned only once the worker had released every slab
}

TEST(SlabPipe, ProducerWaitsWhenAllSlabsAreOutAndACloseFreesBothSides) {
    SlabPipe pipe(8, 2);
    std::atomic<bool> holding{false};
    std::atomic<bool> gotLast{true};
    ASSERT_TRUE(pipe.startWorker([&](SlabPipe& p) {
        SlabPipe::Slab slab;
        if (!p.take(slab)) return;
        holding = true;
        // Holds the first slab; the close must free this wait as well.
        while (!p.closed()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gotLast = p.take(slab);
    }));
    ASSERT_NE(nullptr, pipe.fillable());
    pipe.publish(8);
    ASSERT_NE(nullptr, pipe.fillable());
    pipe.publish(8);
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::atomic<bool> returned{false};
    uint8_t* third = reinterpret_cast<uint8_t*>(1);
    std::thread producer([&] {
        third = pipe.fillable();  // both slabs are out: waits
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned) << "a third slab while two are out";
    pipe.close(ENOSPC);
    producer.join();
    EXPECT_EQ(nullptr, third);
    EXPECT_EQ(ENOSPC, pipe.closeNote());
    EXPECT_FALSE(pipe.drain());
    pipe.stop();
    EXPECT_FALSE(gotLast) << "a closed pipe hands out nothing more";
}

TEST(SlabPipe, StopEndsAWorkerWaitingForSlabs) {
    std::atomic<bool> ended{false};
    {
        SlabPipe pipe(8, 2);
        ASSERT_TRUE(pipe.startWorker([&](SlabPipe& p) {
            SlabPipe::Slab slab;
            while (p.take(slab)) p.release();
            ended = true;
        }));
    }
    EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace sarvel
