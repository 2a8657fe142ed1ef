// The stop test every search node asks first: has the stop time passed?
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace search {

// Absolute stop time in milliseconds since the Unix epoch; -1 for no limit.
// Written by the search worker; atomic so that other threads may look at it.
inline std::atomic<int64_t> StopTime{-1};
// Once set it stays set until restartSearch.
inline std::atomic<bool> Stopped{false};

inline int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The 2048-node block of the count at the last clock reading, kept by the worker.
inline int64_t lastClockBlock = 0;

// Reads the clock once per 2048 nodes: when the count has entered a block of 2048
// since the last reading. Testing for an exact multiple instead would miss every
// multiple of a count that climbs in steps of more than one, as it does when
// exchange evaluation or illegal moves make moves between two tests, and the
// search would then run on past its stop time.
inline bool isTimeToStop(int64_t nodes) {
    if (Stopped.load(std::memory_order_relaxed)) return true;
    const int64_t stopTime = StopTime.load(std::memory_order_relaxed);
    if (stopTime != -1 && (nodes >> 11) != lastClockBlock) {
        lastClockBlock = nodes >> 11;
        if (nowMillis() >= stopTime) {
            Stopped.store(true, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

// Any thread: ends the running search at its next stop test.
inline void requestStop() { Stopped.store(true, std::memory_order_relaxed); }
// Any thread: a new stop time for the running search.
inline void setStopTime(int64_t stopTime) { StopTime.store(stopTime, std::memory_order_relaxed); }
// The command thread, before it starts a worker: a stop left from before is cleared.
inline void prepareSearch() { Stopped.store(false, std::memory_order_relaxed); }

// Starts the count of blocks from the node count a search begins with.
inline void startClockBlocks(int64_t nodes) { lastClockBlock = nodes >> 11; }

}  // namespace search
