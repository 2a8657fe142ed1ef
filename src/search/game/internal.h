// Inside the game search: the node routines and the helpers they share.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "evaluation/game/eval.h"
#include "evaluation/network/evaluate.h"
#include "search/game/parameters.h"
#include "search/game/thread.h"

namespace search::game {

int searchNode(Thread& t, int alpha, int beta, int depth, int ply, bool pvNode, bool cutNode);

// The root loop's call as it starts its number-th move (from 1), for "currmove".
void rootMoveStarted(const Thread& t, board::Move move, int number);

// A search that has seen the stop returns at once, up the whole line: its scores
// mean nothing from there on.
inline int unwind(Thread& t) {
    t.unwinding = true;
    return 0;
}
// So nothing may go into the table then: a store there would be a score built on
// aborted children. Checked where KESTRUM_CHECKS is defined (sanitizer and debug
// builds, which the referee's random-stop games run).
inline void checkStoring([[maybe_unused]] const Thread& t) {
#ifdef KESTRUM_CHECKS
    if (t.unwinding) {
        std::fputs("game search: a table store while the search unwinds from a stop\n", stderr);
        std::abort();
    }
#endif
}
int quiesce(Thread& t, int alpha, int beta, int ply, bool pvNode);

// Draws by repetition in the tree (keys set for plies up to ply), and the score of a
// position whose fifty moves are played: a draw unless it is mate.
bool isRepetition(const Thread& t, const board::Board& b, int ply);
int fiftyMoveScore(board::Board& b, int ply);

// A search thread's pawn table (0: the driver's), kept from search to search.
const evaluation::game::PawnTable& pawnTableOf(int thread);

// The root's aspiration window round the last depth's score (the full window before
// aspirationMinDepth or without one), and how it widens when a search fails.
struct AspirationWindow {
    int alpha = -Infinite, beta = Infinite, delta;
    AspirationWindow(int previous, int depth) : delta(aspirationBase + std::abs(previous) / aspirationScoreDivisor) {
        if (depth >= aspirationMinDepth && previous > -Infinite) {
            alpha = std::max(previous - delta, -Infinite);
            beta = std::min(previous + delta, Infinite);
        }
    }
    // False when score fell inside; else the window reaches past score on the side it
    // failed on (a fail low also draws beta halfway down), for another search.
    bool failed(int score) {
        if (score <= alpha) {
            beta = (alpha + beta) / 2;
            alpha = std::max(score - delta, -Infinite);
        } else if (score >= beta) {
            beta = std::min(score + delta, Infinite);
        } else {
            return false;
        }
        delta += delta / 2 + aspirationGrowth;
        return true;
    }
};

// Reduction of a late quiet move, by depth and move number.
int lateMoveReduction(int depth, int moveNumber);
void initReductions();

// The static evaluation of the node at ply: the network's when one plays.
inline int evaluate(Thread& t, int ply) {
    if (t.accumulators.network()) return evaluation::network::evaluate(t.accumulators, ply, t.board);
    return evaluation::game::evaluate(t.board, t.pawns);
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
