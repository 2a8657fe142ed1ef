// The helper threads of a search with more than one thread: each owns a board and
// its own ordering tables, shares the transposition table and the stop flag, and
// works on what the driver's thread hands it.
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

// The driver, as a search starts: every helper takes a count of 0 and fresh
// history and counter moves (and killers after a new game).
void startHelpers();

// The next startHelpers also empties the helpers' killers.
void clearHelperKillers();

// Runs job(board) on every helper's thread with its own board, and returns at once.
using HelperJob = void (*)(board::Board& b);
void runOnHelpers(HelperJob job);

// Returns once every helper has finished its job and published its count.
void waitForHelpers();

}  // namespace search
