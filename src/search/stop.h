// The stop test every search node asks first: has a limit been reached?
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>

namespace search {

// Absolute stop time in milliseconds on the monotonic clock (nowMillis); -1 for no limit.
// Atomic: "ponderhit" gives a running search its stop time from the command thread.
inline std::atomic<int64_t> StopTime{-1};
// Once set it stays set until restartSearch, prepareSearch or clearStopState;
// "stop" sets it from the command thread.
inline std::atomic<bool> Stopped{false};

// Milliseconds on a monotonic clock: a step of the wall clock (a time daemon, a
// laptop waking) must not move a deadline.
inline int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline constexpr int64_t noNodeLimit = std::numeric_limits<int64_t>::max();

// Per search thread. The count at which the stop test next looks past the flag:
// the start of the next block of 2048 nodes, or the node limit or the end of the
// thread's share when that comes first. One compare on the hot path covers them all.
constinit inline thread_local int64_t nextStopCheck = 2048;
// The count at which the search stops; noNodeLimit for none. A search without
// helpers stops at the first test that finds its count there.
constinit inline thread_local int64_t nodeLimit = noNodeLimit;
// A helper thread's own count, published whenever its stop test looks past the flag
// and at the end of each job, for the driver's info lines; nullptr on the driver's thread.
constinit inline thread_local std::atomic<int64_t>* publishedNodes = nullptr;
// A search with helpers under a node limit: the nodes of the limit that no thread has
// taken yet; noNodeLimit for no such search. Every thread, driver and helpers, takes
// its next share from it before it searches on, so the shares never add up to more
// than the limit, however stale a thread's view of the others' counts.
inline std::atomic<int64_t> nodeBudget{noNodeLimit};
// Per search thread of such a search: the count up to which its shares reach.
constinit inline thread_local int64_t reservedUpTo = 0;
// The driver's count when its search began.
constinit inline thread_local int64_t searchStartNodes = 0;

// Set by a front end that shares its one thread with the search (the web): called
// from the stop test once per block to serve the commands that came meanwhile,
// which may stop the search or give it a stop time. nullptr elsewhere.
inline void (*serveCommands)() = nullptr;

// The slow half of the stop test: the node limit (or the next share of the budget),
// then the clock.
bool reachedStopCheck(int64_t nodes);

// Reads the clock once per 2048 nodes: when the count has entered a block of 2048
// since the last reading. Testing for an exact multiple instead would miss every
// multiple of a count that climbs in steps of more than one, as it does when
// exchange evaluation or illegal moves make moves between two tests, and the
// search would then run on past its stop time.
inline bool isTimeToStop(int64_t nodes) {
    if (Stopped.load(std::memory_order_relaxed)) return true;
    if (nodes < nextStopCheck) return false;
    return reachedStopCheck(nodes);
}

// Whether the stop time (as it stands now, ponderhit included) has passed. The stop
// test reads the clock only as the node count grows; a tree that hardly grows (a side
// without pieces) could deepen for a long time unseen.
inline bool clockRanOut() {
    const int64_t stopTime = StopTime.load(std::memory_order_relaxed);
    return stopTime != -1 && nowMillis() >= stopTime;
}

// Starts the blocks and the node limit (0: none) from the count a search begins with.
void startStopChecks(int64_t nodes, int64_t maxNodes);

// The driver of a search with helpers: its node limit (0: none) becomes the budget
// that every thread's shares come from. shareNodeLimit(0) when the search ends.
void shareNodeLimit(int64_t maxNodes);

// A thread whose part of a split ends, at its count nodes: what is left of its share
// goes back to the budget (or the nodes it made past it are paid), so that the
// threads still searching can use it while this one waits or sits idle.
void returnNodeShare(int64_t nodes);

// Worker only: no limit and no clock is looked at until resumeStopChecks; only
// "stop" (the flag) still ends the search.
inline void holdStopChecks() { nextStopCheck = noNodeLimit; }

// Worker only: the limits of startStopChecks apply again from nodes on.
void resumeStopChecks(int64_t nodes);

// Starts the count of blocks from the node count a search begins with; no node limit.
inline void startClockBlocks(int64_t nodes) { startStopChecks(nodes, 0); }

// Any thread: ends the running search at its next stop test.
inline void requestStop() { Stopped.store(true, std::memory_order_relaxed); }

// Any thread: the running search stops at t (nowMillis time).
inline void setStopTime(int64_t t) { StopTime.store(t, std::memory_order_relaxed); }

// The command thread, before it starts a worker: a "stop" that arrived after the
// last search ended must not end the next one at once.
inline void prepareSearch() {
    Stopped.store(false, std::memory_order_relaxed);
    StopTime.store(-1, std::memory_order_relaxed);
}

// A search that has answered: no stop and no stop time are left behind it.
inline void clearStopState() { prepareSearch(); }

}  // namespace search
