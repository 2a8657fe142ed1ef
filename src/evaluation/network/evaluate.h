// The game evaluation with a network: the rules the hand-written evaluation
// applies first (material that cannot mate, a bare king against mating material,
// the wrong rook pawn), then the network, faded by the fifty-move clock as the
// hand-written score is.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "evaluation/network/accumulator.h"

namespace evaluation::network {

// The score of b (the position at ply of the stack's line) from the side to move's view.
int16_t evaluate(AccumulatorStack& stack, int ply, const board::Board& b);

}  // namespace evaluation::network
