// Exchange evaluation for the game search: whether a move wins at least a threshold
// once both sides have recaptured on its square with their cheapest attackers, as
// far as it pays them. On bitboards, without making moves.
#pragma once

#include "board/board.h"

namespace search::game {

// Centipawns by piece type, for exchanges and ordering.
inline constexpr int seeValue[8] = {0, 100, 320, 330, 500, 950, 20000, 0};

bool seeAtLeast(const board::Board& b, board::Move move, int threshold);

}  // namespace search::game
