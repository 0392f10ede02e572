/*
 * Runs blocks on three kinds of queue that share one mechanism: a deque of blocks under a mutex, a
 * condition variable, and worker threads started lazily up to a per-queue limit (none for main,
 * which its caller pumps). A thread-local pointer records whose block the current thread is
 * running, which isCurrent and sync use to detect re-entry. Delayed blocks go through one shared
 * timer thread that hands each one to its queue's async when it is due. Destroying a queue cancels
 * its timers, then lets its workers drain the remaining blocks before joining them.
 */
#include "platform/foundation/DispatchQueue.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace Foundation {

namespace {
thread_local const DispatchQueue* currentQueue = nullptr;

struct CurrentQueueScope {
    const DispatchQueue* previous;
    explicit CurrentQueueScope(const DispatchQueue* q) : previous(currentQueue) { currentQueue = q; }
    ~CurrentQueueScope() { currentQueue = previous; }
};

// One timer thread for every queue's delayed blocks; it hands each due block to its queue.
class Timers {
public:
    static Timers& shared() {
        static Timers* timers = new Timers();  // never destroyed: queues may post until exit
        return *timers;
    }

    void schedule(DispatchQueue* queue, std::chrono::steady_clock::time_point when, std::function<void()> block) {
        std::lock_guard lock(mutex_);
        // The multimap keeps entries sorted by due time; entries due at the same time keep their
        // order of scheduling.
        entries_.emplace(when, Entry{queue, std::move(block)});
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
        cv_.notify_all();
    }

    void cancelAll(const DispatchQueue* queue) {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [queue](auto& e) { return e.second.queue == queue; });
    }

private:
    struct Entry {
        DispatchQueue* queue;
        std::function<void()> block;
    };

    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (entries_.empty()) {
                cv_.wait(lock);
                continue;
            }
            auto first = entries_.begin();
            if (std::chrono::steady_clock::now() < first->first) {
                // A copy: cancelAll may erase the entry while this waits.
                auto due = first->first;
                cv_.wait_until(lock, due);
                continue;
            }
            Entry entry = std::move(first->second);
            entries_.erase(first);
            // Handed off while still holding the timer lock, so a cancelAll from a destructor
            // cannot run between the erase and this call.
            entry.queue->async(std::move(entry.block));
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::multimap<std::chrono::steady_clock::time_point, Entry> entries_;
    std::thread thread_;
};
}  // namespace

DispatchQueue::DispatchQueue(std::string label) : DispatchQueue(std::move(label), Kind::serial, 1) {}

// Workers start when blocks need them, not up front: a short-lived extension process that runs one operation
// should not pay for a full pool.
DispatchQueue::DispatchQueue(std::string label, Kind kind, unsigned maxWorkers)
    : label_(std::move(label)), kind_(kind), maxWorkers_(maxWorkers) {}

DispatchQueue::~DispatchQueue() {
    // Timers go first, so no delayed block is handed to this queue once its workers are gone.
    Timers::shared().cancelAll(this);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    // Workers leave only when the deque is empty, so blocks queued before destruction still run
    // before the join returns.
    for (auto& t : workers_) t.join();
}

DispatchQueue& DispatchQueue::main() {
    static DispatchQueue* queue = new DispatchQueue("main", Kind::main, 0);
    return *queue;
}

// hardware_concurrency may report 0, in which case the floor of 16 applies; 12 cores give 24
// workers.
DispatchQueue& DispatchQueue::global() {
    // Operations here block on I/O, so the pool is wider than the core count.
    static DispatchQueue* queue =
        new DispatchQueue("global", Kind::concurrent, std::max(16u, 2 * std::thread::hardware_concurrency()));
    return *queue;
}

bool DispatchQueue::isCurrent() const { return currentQueue == this; }

void DispatchQueue::async(std::function<void()> block) {
    {
        std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
        // A worker starts when queued blocks outnumber idle workers and the limit allows it. A
        // serial queue gets its one worker on the first async; main, with limit 0, gets none.
        if (idleWorkers_ < blocks_.size() && workers_.size() < maxWorkers_)
            workers_.emplace_back([this] { workerLoop(); });
    }
    // A concurrent queue needs one idle worker woken per block. The other kinds wake every waiter,
    // which on main are the threads in runUntil or runMainLoop.
    if (kind_ == Kind::concurrent) {
        cv_.notify_one();
    } else {
        cv_.notify_all();
    }
}

void DispatchQueue::asyncAfter(double seconds, std::function<void()> block) {
    auto when = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(std::max(0.0, seconds)));
    Timers::shared().schedule(this, when, std::move(block));
}

void DispatchQueue::sync(const std::function<void()>& block) {
    // Runs inline when already on this queue: queuing the block and waiting for it would leave a
    // serial queue waiting on itself.
    if (isCurrent()) {
        block();
        return;
    }
    std::promise<void> done;
    auto future = done.get_future();
    // The block captures locals by reference; future.get() below keeps them alive until the block
    // has run or thrown.
    async([&] {
        try {
            block();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    future.get();  // for main, whoever pumps the main queue runs it
}

void DispatchQueue::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idleWorkers_;
        cv_.wait(lock, [this] { return stopping_ || !blocks_.empty(); });
        --idleWorkers_;
        if (blocks_.empty()) return;  // stopping and drained
        auto block = std::move(blocks_.front());
        blocks_.pop_front();
        lock.unlock();
        {
            CurrentQueueScope scope(this);
            block();
        }
        lock.lock();
    }
}

std::size_t DispatchQueue::runUntilIdle() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> block;
        {
            std::lock_guard lock(mutex_);
            // Blocks queued by a running block join the same drain, so this returns only when the
            // deque is empty.
            if (blocks_.empty()) return ran;
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        CurrentQueueScope scope(this);
        block();
        ++ran;
    }
}

void DispatchQueue::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(timeoutSeconds));
    for (;;) {
        runUntilIdle();
        if (done()) return;
        std::unique_lock lock(mutex_);
        if (timeoutSeconds >= 0) {
            // With a timeout, returns once the deadline passes with nothing queued. done is
            // checked after each drain, so a condition set by the last block is seen.
            if (!cv_.wait_until(lock, deadline, [this] { return !blocks_.empty(); })) return;
        } else {
            // Wake up now and then so a condition that no block changes is still seen.
            cv_.wait_for(lock, std::chrono::milliseconds(10), [this] { return !blocks_.empty(); });
        }
    }
}

void DispatchQueue::runMainLoop() {
    {
        std::lock_guard lock(mutex_);
        // Cleared on entry, so only a stopMainLoop after this point ends the loop.
        stopMain_ = false;
    }
    for (;;) {
        runUntilIdle();
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return stopMain_ || !blocks_.empty(); });
        // A stop still lets queued blocks run first: the loop ends only with the flag set and
        // nothing queued.
        if (stopMain_ && blocks_.empty()) return;
    }
}

void DispatchQueue::stopMainLoop() {
    {
        std::lock_guard lock(mutex_);
        stopMain_ = true;
    }
    cv_.notify_all();
}

}  // namespace Foundation
