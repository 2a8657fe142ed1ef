// Material balance of one piece type, from White's point of view.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "evaluation/weights.h"

namespace evaluation {

inline int64_t getMaterialEval(const board::Board& b, board::Piece piece, int phase) {
    const int64_t count = board::PopCount(b.Bitboards[board::White][piece]) -
                          board::PopCount(b.Bitboards[board::Black][piece]);
    return count * materialWeights[phase][piece];
}

}  // namespace evaluation
