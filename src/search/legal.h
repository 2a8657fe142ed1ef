// The legal moves of a position, for the searches' roots and the front ends. Each
// works on a copy, so it answers even when the board's unmake stack is full.
#pragma once

#include "board/board.h"

namespace search {

// A copy of b whose unmake stack starts empty: room to generate and try every move.
inline board::Board scratchCopy(const board::Board& b) {
    board::Board copy = b;
    copy.unMakeInfoIndex = 0;
    return copy;
}

inline bool leavesKingSafe(board::Board& b, board::Move move) {
    const board::Color color = b.WhiteToMove;
    b.MakeMove(move);
    const bool safe = !b.IsUnderAttack(b.KingSquare(color), color);
    b.UnMakeMove(move);
    return safe;
}

// The first `most` legal moves of b in generation order into moves; returns how many.
inline int legalMoves(const board::Board& b, board::Move* moves, int most) {
    board::Board copy = scratchCopy(b);
    board::MoveList list;
    copy.GeneratePseudoMoves(list);
    int count = 0;
    for (int i = 0; i < list.Index && count < most; ++i)
        if (leavesKingSafe(copy, list.List[i])) moves[count++] = list.List[i];
    return count;
}

// The first legal move of b in generation order, 0 if there is none.
inline board::Move firstLegalMove(const board::Board& b) {
    board::Move first{};
    return legalMoves(b, &first, 1) == 1 ? first : board::Move{};
}

// Whether move is one of b's legal moves (score byte ignored).
inline bool isLegalMove(const board::Board& b, board::Move move) {
    if (move.IsEmpty()) return false;
    board::Board copy = scratchCopy(b);
    board::MoveList moves;
    copy.GeneratePseudoMoves(moves);
    for (int i = 0; i < moves.Index; ++i)
        if (moves.List[i].SameMove(move)) return leavesKingSafe(copy, moves.List[i]);
    return false;
}

}  // namespace search
