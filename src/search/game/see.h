// Exchange evaluation for the game search: whether a move wins at least a threshold
// once both sides have recaptured on its square with their cheapest attackers, as
// far as it pays them. On bitboards, without making moves.
#pragma once

#include "board/board.h"
#include "search/game/parameters.h"

namespace search::game {

bool seeAtLeast(const board::Board& b, board::Move move, int threshold);

}  // namespace search::game
