// Quiescence search: captures only, standing pat on the static evaluation.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace search {

// A capture scoring this far below alpha ends the node.
inline constexpr int16_t deltaPruning = 200;

inline bool deltaPruned(int score, int alpha) { return score < alpha - deltaPruning; }

// The deepest ply a quiescence node has reached; the driver sets it to the root's
// ply before each iteration. Per search thread.
constinit inline thread_local int16_t deepestPly = 0;

int16_t Quiesce(board::Board& b, int16_t alpha, int16_t beta);

}  // namespace search
