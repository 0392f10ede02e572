/*
 * Tests the queues' ordering, thread placement, re-entry and timers, the pumping of the main
 * queue, and how results and exceptions cross the task pool.
 */
#include "platform/foundation/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using Foundation::DispatchQueue;

TEST(DispatchQueue, MainQueueRunsBlocksInOrderOnlyWhenDrained) {
    std::vector<int> order;
    DispatchQueue::main().async([&] {
        order.push_back(1);
        // A block queued from a block runs in the same drain, after the ones already queued.
        DispatchQueue::main().async([&] { order.push_back(3); });
    });
    DispatchQueue::main().async([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    // The count is three: the nested block queued during the drain runs in the same call.
    EXPECT_EQ(Foundation::runMainQueueUntilIdle(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(DispatchQueue, SerialQueueRunsOneAtATimeOffMain) {
    DispatchQueue queue("test.serial");
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onMain{false};
    std::vector<int> order;
    for (int i = 0; i < 50; ++i) {
        queue.async([&, i] {
            if (running.fetch_add(1) != 0) overlapped = true;
            if (DispatchQueue::main().isCurrent()) onMain = true;
            EXPECT_TRUE(queue.isCurrent());
            // A plain vector is enough because the queue runs one block at a time.
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    // An empty sync block runs after all fifty queued ones, so returning means they have finished.
    queue.sync([] {});
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onMain);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(DispatchQueue, SyncFromOwnQueueRunsInline) {
    DispatchQueue queue("test.reentrant");
    int value = 0;
    // Without the inline path, the inner sync would wait on the worker that is running the outer
    // block.
    queue.sync([&] { queue.sync([&] { value = 7; }); });
    EXPECT_EQ(value, 7);
}

TEST(DispatchQueue, AsyncAfterReachesTheQueue) {
    DispatchQueue queue("test.timer");
    std::promise<bool> ran;
    queue.asyncAfter(0.01, [&] { ran.set_value(queue.isCurrent()); });
    EXPECT_TRUE(ran.get_future().get());
}

TEST(DispatchQueue, MainRunUntilWaitsForBlocksFromOtherThreads) {
    bool done = false;
    Foundation::DispatchQueue::global().async([&] { DispatchQueue::main().async([&] { done = true; }); });
    // done is touched only by a block that runs on this thread's pump, so it needs no atomic.
    DispatchQueue::main().runUntil([&] { return done; }, 10);
    EXPECT_TRUE(done);
}

TEST(DispatchQueue, TaskPoolCarriesResultsAndErrors) {
    auto ok = Foundation::runOnTaskPool([] { return 42; });
    auto failing = Foundation::runOnTaskPool([]() -> int { throw std::runtime_error("boom"); });
    EXPECT_EQ(ok.get(), 42);
    EXPECT_THROW(failing.get(), std::runtime_error);
}

TEST(DispatchQueue, MainLoopStopsWhenAskedFromAnotherThread) {
    // Stopping from a main-queue block, rather than calling stopMainLoop directly, puts the stop
    // after runMainLoop clears its flag.
    std::thread stopper([] { DispatchQueue::main().async([] { DispatchQueue::main().stopMainLoop(); }); });
    DispatchQueue::main().runMainLoop();
    stopper.join();
    SUCCEED();
}
