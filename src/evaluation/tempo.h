// The bonus for having the move, from White's point of view.
#pragma once

#include <cstdint>

#include "evaluation/weights.h"

namespace evaluation {

// whiteToMove holds the colour to move: 0 when White is to move.
inline constexpr int64_t tempo(uint8_t whiteToMove) { return whiteToMove == 0 ? tempoWeight : -tempoWeight; }

}  // namespace evaluation
