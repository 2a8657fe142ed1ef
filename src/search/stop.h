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

// Reads the clock only when the node count is a multiple of 2048, so the test
// costs a flag read and a bit test on almost every call.
inline bool isTimeToStop(int64_t nodes) {
    if (Stopped.load(std::memory_order_relaxed)) return true;
    const int64_t stopTime = StopTime.load(std::memory_order_relaxed);
    if (stopTime != -1 && (nodes & 2047) == 0 && nowMillis() >= stopTime) {
        Stopped.store(true, std::memory_order_relaxed);
        return true;
    }
    return false;
}

}  // namespace search
