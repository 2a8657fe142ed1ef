// The evaluation of the game search: the score of a position from the side to
// move's point of view, within +-maxStaticScore. Safe to call from every search
// thread at once.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace evaluation {

int16_t evaluateForGame(const board::Board& b);

}  // namespace evaluation
