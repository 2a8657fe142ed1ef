/*
 * Checks how a search notices that its time is up. isTimeToStop compares the clock with StopTime
 * only when the node count has entered a new block of 2048, and a stop then stays in Stopped until
 * restartSearch. Both variables outlive a single search, so the tests set them before
 * startClockBlocks and the first stop test. The last test reads them while a search runs on
 * another thread.
 */
#include <thread>

#include "search/stop.h"
#include "search_fixture.h"

using namespace search;

namespace {

class SearchStop : public searchtest::SearchTest {};

}  // namespace

TEST_F(SearchStop, ClockReadOncePerBlockOf2048Nodes) {
    const int64_t past = nowMillis() - 1000, future = nowMillis() + 3'600'000;
    struct Case {
        const char* name;
        int64_t stopTime;
        bool stopped;
        // Blocks are counted from here: a start at 2048 is already in the second block, so 2049
        // does not read the clock.
        int64_t startNodes;  // the count the search began with
        int64_t nodes;
        bool expected;
    } cases[] = {
        {"no limit", -1, false, 0, 0, false},
        {"no limit, next block", -1, false, 0, 4096, false},
        {"past, same block", past, false, 0, 2047, false},
        {"past, next block", past, false, 0, 2048, true},
        {"past, a later block", past, false, 100, 9000, true},
        {"past, the block the search began in", past, false, 2048, 2049, false},
        {"future, next block", future, false, 0, 2048, false},
        {"already stopped", -1, true, 0, 5, true},
        {"already stopped, future", future, true, 0, 4096, true},
    };
    for (const auto& c : cases) {
        StopTime = c.stopTime;
        Stopped = c.stopped;
        startClockBlocks(c.startNodes);
        EXPECT_EQ(isTimeToStop(c.nodes), c.expected) << c.name;
        // The answer must also be left in the shared flag, not just returned.
        EXPECT_EQ(Stopped.load(), c.expected) << c.name;
    }
}

TEST_F(SearchStop, CountsThatSkipEveryMultipleStillStop) {
    // An odd count rising two at a time never equals a multiple of 2048.
    StopTime = nowMillis() - 1;
    startClockBlocks(1);
    int64_t nodes = 1;
    while (!isTimeToStop(nodes) && nodes < 100'000) nodes += 2;
    // 2047 is still in the first block; the next count, 2049, is the first in the second.
    EXPECT_EQ(nodes, 2049);
}

TEST_F(SearchStop, StaysStoppedUntilRestart) {
    StopTime = nowMillis() - 1;
    startClockBlocks(0);
    ASSERT_TRUE(isTimeToStop(2048));
    StopTime = -1;  // even with the limit gone
    // Even counts inside the first block answer true, so the flag is tested apart from the block
    // and the clock.
    for (int64_t nodes : {1, 2047, 2048, 12345}) EXPECT_TRUE(isTimeToStop(nodes)) << nodes;
    restartSearch();
    EXPECT_FALSE(Stopped);
    EXPECT_EQ(StopTime, -1);
    EXPECT_FALSE(isTimeToStop(4096));
}

TEST_F(SearchStop, StateReadableFromAnotherThread) {
    board::Board b = searchtest::FromFEN(board::StartFEN);
    const int64_t stopTime = nowMillis() + 100;
    std::vector<int64_t> seen;
    std::atomic<bool> done{false};
    std::vector<std::string> lines;
    std::thread worker([&] {
        lines = searchtest::CaptureSearch(b, stopTime);
        done = true;
    });
    while (!done) {
        const int64_t value = StopTime.load(std::memory_order_relaxed);
        // Keeps changes only, so the busy loop does not grow the list on every pass.
        if (seen.empty() || seen.back() != value) seen.push_back(value);
        (void)Stopped.load(std::memory_order_relaxed);
        std::this_thread::yield();
    }
    worker.join();
    // Checked after the join, because standard output goes to a file during the search and a
    // failure message would land there.
    for (int64_t value : seen) EXPECT_TRUE(value == -1 || value == stopTime) << value;
    EXPECT_EQ(StopTime, -1);
    EXPECT_FALSE(Stopped);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove  ", 0), 0u) << lines.back();
}
