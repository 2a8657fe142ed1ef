// Counter moves: per colour, piece and destination, the last quiet move that caused a cut-off.
// Each search thread keeps its own.
#pragma once

#include "board/board.h"

namespace search {

// [colour][piece][to]; the piece index is the move's 3-bit field, so 8 rows.
constinit inline thread_local board::Move counterMoves[2][8][64]{};

inline bool isCounterMove(board::Color color, board::Move move) {
    return counterMoves[color & 1][move.Piece()][move.To()].SameMove(move);
}

inline void saveCounterMove(board::Color color, board::Move move) {
    move.SetScore(0);
    counterMoves[color & 1][move.Piece()][move.To()] = move;
}

void clearCounterMoves();

}  // namespace search
