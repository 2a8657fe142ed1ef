#include "search/searchThreads.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "search/stop.h"

namespace search {

namespace {

struct Helper {
    board::Board board{};
    std::atomic<int64_t> nodes{0};
    std::thread thread;
};

struct Pool {
    std::vector<std::unique_ptr<Helper>> helpers;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    // Guarded by mutex.
    uint64_t jobNumber = 0;
    HelperJob job = nullptr;
    HelperReset reset = nullptr;  // run instead of a job when set
    int busy = 0;
    bool quitting = false;

    ~Pool() { stopAll(); }

    void stopAll() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the mutex, so a helper between its test and its sleep cannot miss the
            // wake-up.
            quitting = true;
        }
        wake.notify_all();
        for (auto& helper : helpers) helper->thread.join();
        helpers.clear();
        // Reset after the joins, or helpers started later would quit at once.
        quitting = false;
    }
};

Pool pool;
// Written while no search runs, read by the driver's thread during one.
std::atomic<int> helperCount{0};

// seen: the job number when the helper was made; it waits for the next one.
void helperLoop(Helper& helper, uint64_t seen) {
    publishedNodes = &helper.nodes;
    for (;;) {
        HelperJob job;
        HelperReset reset;
        {
            std::unique_lock<std::mutex> lock(pool.mutex);
            pool.wake.wait(lock, [&] { return pool.quitting || pool.jobNumber != seen; });
            if (pool.quitting) return;
            seen = pool.jobNumber;
            job = pool.job;
            reset = pool.reset;
        }
        if (reset != nullptr) {
            reset();
        } else {
            // Blocks of 2048 nodes from this job's start, as on the driver's thread.
            startClockBlocks(helper.board.Nodes);
            job(helper.board);
            // An idle helper holds no share of the budget.
            returnNodeShare(helper.board.Nodes);
            helper.nodes.store(helper.board.Nodes, std::memory_order_relaxed);
        }
        {
            std::lock_guard<std::mutex> lock(pool.mutex);
            if (--pool.busy == 0) pool.idle.notify_all();
        }
    }
}

}  // namespace

int setSearchThreads(int count) {
    if (count < 1) count = 1;
    if (count > MaxSearchThreads) count = MaxSearchThreads;
    pool.stopAll();
    if (!platform::canStartThreads()) count = 1;
    const uint64_t seen = pool.jobNumber;  // no helper runs: read without the lock
    for (int i = 1; i < count; ++i) {
        // A new thread's own tables start empty.
        auto helper = std::make_unique<Helper>();
        try {
            Helper& h = *helper;
            helper->thread = std::thread([&h, seen] { helperLoop(h, seen); });
        } catch (const std::system_error&) {
            break;
        }
        pool.helpers.push_back(std::move(helper));
    }
    helperCount.store(static_cast<int>(pool.helpers.size()), std::memory_order_relaxed);
    return searchThreads();
}

int searchThreads() { return helperCount.load(std::memory_order_relaxed) + 1; }

int64_t helperNodes() {
    int64_t sum = 0;
    const int count = helperCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) sum += pool.helpers[static_cast<size_t>(i)]->nodes.load(std::memory_order_relaxed);
    return sum;
}

void startHelpers() {
    for (auto& helper : pool.helpers) {
        helper->board.Nodes = 0;
        helper->nodes.store(0, std::memory_order_relaxed);
    }
}

namespace {

void wakeHelpers(HelperJob job, HelperReset reset) {
    if (pool.helpers.empty()) return;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.job = job;
        pool.reset = reset;
        pool.busy = static_cast<int>(pool.helpers.size());
        ++pool.jobNumber;
    }
    pool.wake.notify_all();
}

}  // namespace

void resetHelpers(HelperReset reset) {
    wakeHelpers(nullptr, reset);
    waitForHelpers();
}

void runOnHelpers(HelperJob job) { wakeHelpers(job, nullptr); }

void waitForHelpers() {
    std::unique_lock<std::mutex> lock(pool.mutex);
    // Returns at once when there are no helpers, as busy then stays 0.
    pool.idle.wait(lock, [] { return pool.busy == 0; });
}

}  // namespace search
