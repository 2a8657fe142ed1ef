// History counters: 8-bit, raised by depth squared at quiet cut-offs until they reach 200.
// Each search thread keeps its own.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace search {

// [colour][piece][to], indexed like counterMoves.
constinit inline thread_local uint8_t historyMoves[2][8][64]{};

inline constexpr unsigned historyMovesLimit = 200;

inline uint8_t getHistoryMove(board::Color color, board::Move move) {
    return historyMoves[color & 1][move.Piece()][move.To()];
}

// The sum wraps at 256: 199 + 8 * 8 gives 7, and depth 16 adds nothing.
inline void saveHistoryMove(board::Color color, board::Move move, uint8_t depth) {
    uint8_t& counter = historyMoves[color & 1][move.Piece()][move.To()];
    if (counter < historyMovesLimit) counter = static_cast<uint8_t>(counter + unsigned{depth} * depth);
}

void clearHistoryMoves();

}  // namespace search
