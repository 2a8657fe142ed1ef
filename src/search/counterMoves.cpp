/*
 * Resets the calling thread's whole counter-move table to default moves.
 */
#include "search/counterMoves.h"

#include <algorithm>

namespace search {

void clearCounterMoves() { std::fill(&counterMoves[0][0][0], &counterMoves[0][0][0] + 2 * 8 * 64, board::Move{}); }

}  // namespace search
