// The helper threads of a search with more than one thread, for both searches: each
// owns a board, shares the stop flag, and works on what the driver's thread hands
// it. What a search keeps per thread (its ordering tables) is that search's own:
// resetHelpers lets it reset them on each helper's thread.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace search {

inline constexpr int MaxSearchThreads = 256;

// Threads per search, the driver's own included: 1..MaxSearchThreads. Changed only
// while no search runs; returns the count now running (fewer when the system
// would not start more).
int setSearchThreads(int count);
int searchThreads();

// Nodes the helpers have made in this search, as they last published them.
int64_t helperNodes();

// The driver, as a search starts: every helper takes a count of 0.
void startHelpers();

// Runs reset on every helper's own thread and returns once all have run it. Only
// while the helpers are idle.
using HelperReset = void (*)();
void resetHelpers(HelperReset reset);

// Runs job(board) on every helper's thread with its own board, and returns at once.
using HelperJob = void (*)(board::Board& b);
void runOnHelpers(HelperJob job);

// Returns once every helper has finished its job and published its count.
void waitForHelpers();

}  // namespace search
