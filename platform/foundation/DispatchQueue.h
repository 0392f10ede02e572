#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace Foundation {

// Blocks of work run one at a time and in order on a serial queue, or side by side on the task pool.
//  - main(): nobody owns a thread for it; an executable's main thread pumps it (runMainLoop), a test drains it
//    deterministically (runMainQueueUntilIdle).
//  - DispatchQueue(label): a serial queue with a worker thread of its own (a session's or a sensor's queue).
//  - global(): the task pool, where the asynchronous operations (blocking C++ functions) run.
class DispatchQueue {
public:
    explicit DispatchQueue(std::string label);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    static DispatchQueue& main();
    static DispatchQueue& global();

    const std::string& label() const { return label_; }
    bool isCurrent() const;  // the calling thread is running one of this queue's blocks
    static bool isMainThreadContext() { return main().isCurrent(); }

    void async(std::function<void()> block);
    void asyncAfter(double seconds, std::function<void()> block);
    // Runs the block on this queue and waits for it. Calling it from the queue's own block runs the block inline.
    void sync(const std::function<void()>& block);

    // Main queue only: run blocks on the calling thread.
    std::size_t runUntilIdle();                                  // until nothing is queued; returns how many ran
    void runUntil(const std::function<bool()>& done, double timeoutSeconds = -1);  // waits for new blocks

    // Main queue only: runMainLoop() pumps until stopMainLoop() is called (from any thread).
    void runMainLoop();
    void stopMainLoop();

private:
    enum class Kind { main, serial, concurrent };
    DispatchQueue(std::string label, Kind kind, unsigned maxWorkers);
    void workerLoop();

    std::string label_;
    Kind kind_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> blocks_;
    std::vector<std::thread> workers_;
    unsigned maxWorkers_ = 0;
    unsigned idleWorkers_ = 0;
    bool stopping_ = false;
    bool stopMain_ = false;
};

// Drains the main queue on the calling thread (tests).
inline std::size_t runMainQueueUntilIdle() { return DispatchQueue::main().runUntilIdle(); }

// Runs an asynchronous operation on the task pool and hands back its future; exceptions travel in the future.
template <typename F>
auto runOnTaskPool(F&& f) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
    auto future = task->get_future();
    DispatchQueue::global().async([task] { (*task)(); });
    return future;
}

}  // namespace Foundation
