/*
 * Zeroes the calling thread's history counters; other threads' copies stay untouched.
 */
#include "search/historyMoves.h"

#include <algorithm>

namespace search {

void clearHistoryMoves() { std::fill(&historyMoves[0][0][0], &historyMoves[0][0][0] + 2 * 8 * 64, uint8_t{0}); }

}  // namespace search
