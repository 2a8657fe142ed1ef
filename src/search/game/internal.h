// Inside the game search: the node routines and the helpers they share.
#pragma once

#include "evaluation/game/eval.h"
#include "evaluation/network/evaluate.h"
#include "search/game/thread.h"

namespace search::game {

int searchNode(Thread& t, int alpha, int beta, int depth, int ply, bool pvNode, bool cutNode);

// The root loop's call as it starts its number-th move (from 1), for "currmove".
void rootMoveStarted(const Thread& t, board::Move move, int number);
int quiesce(Thread& t, int alpha, int beta, int ply, bool pvNode);

// Reduction of a late quiet move, by depth and move number.
int lateMoveReduction(int depth, int moveNumber);
void initReductions();

// The static evaluation of the node at ply: the network's when one plays.
inline int evaluate(Thread& t, int ply) {
    if (t.accumulators.network()) return evaluation::network::evaluate(t.accumulators, ply, t.board);
    return evaluation::game::evaluate(t.board);
}

// Mate scores in the table are counted from the node, in the tree from the root.
inline int scoreToTable(int score, int ply) {
    return score >= MateBound ? score + ply : score <= -MateBound ? score - ply : score;
}
inline int scoreFromTable(int score, int ply) {
    return score >= MateBound ? score - ply : score <= -MateBound ? score + ply : score;
}

// Neither side can mate: bare kings, or a single minor piece.
inline bool insufficientMaterial(const board::Board& b) {
    using namespace board;
    for (Color c : {White, Black})
        if (b.Bitboards[c][Pawn] | b.Bitboards[c][Rook] | b.Bitboards[c][Queen]) return false;
    const int minors = PopCount(b.Bitboards[White][Knight] | b.Bitboards[White][Bishop] | b.Bitboards[Black][Knight] |
                                b.Bitboards[Black][Bishop]);
    return minors <= 1;
}

inline bool hasNonPawnMaterial(const board::Board& b, board::Color c) {
    using namespace board;
    return (b.Bitboards[c][Knight] | b.Bitboards[c][Bishop] | b.Bitboards[c][Rook] | b.Bitboards[c][Queen]) != 0;
}

}  // namespace search::game
