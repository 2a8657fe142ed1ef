#include "search/zeroWindowSearch.h"

#include "evaluation/evaluate.h"
#include "search/stop.h"

namespace search {

namespace {

// Depth 1 on its own: its children are leaves, scored here with the same stop test
// and evaluation as their own calls would make, reusing this node's attack walks.
// A loop without the recursive call keeps the board's words in registers.
int16_t zwFrontier(board::Board& b, int16_t beta) {
    const board::Color color = b.WhiteToMove;
    board::MoveList moves;
    b.GeneratePseudoMoves(moves);
    const board::Bitboard exposure = b.KingExposure(color);
    const evaluation::ReachCache reach(b);
    for (int i = 0; i < moves.Index; ++i) {
        const board::Move move = moves.List[i];
        b.MakeMove<false>(move);
        if (board::NeedsKingTest(move, exposure) && b.IsUnderAttack(b.KingSquare(color), color)) {
            b.UnMakeMove(move);
            continue;
        }
        const int score = -(isTimeToStop(b.Nodes) ? 0 : evaluation::EvaluateChild(b, reach));
        b.UnMakeMove(move);
        if (score >= beta) return beta;
    }
    if (isTimeToStop(b.Nodes)) return 0;
    return static_cast<int16_t>(beta - 1);
}

}  // namespace

int16_t zwSearch(board::Board& b, int16_t beta, uint8_t depth) {
    if (isTimeToStop(b.Nodes)) return 0;
    if (depth == 0) return evaluation::Evaluate(b);
    if (depth == 1) return zwFrontier(b, beta);

    const board::Color color = b.WhiteToMove;
    board::MoveList moves;
    b.GeneratePseudoMoves(moves);
    const board::Bitboard exposure = b.KingExposure(color);
    const int16_t childBeta = static_cast<int16_t>(1 - beta);
    const uint8_t childDepth = static_cast<uint8_t>(depth - 1);

    // Generation order: ordering would cost more than it saves here. Nothing below
    // this node reads the hash (no table, no repetitions), so it is not kept: each
    // unmake brings the caller's back.
    for (int i = 0; i < moves.Index; ++i) {
        const board::Move move = moves.List[i];
        b.MakeMove<false>(move);
        if (board::NeedsKingTest(move, exposure) && b.IsUnderAttack(b.KingSquare(color), color)) {
            b.UnMakeMove(move);
            continue;
        }
        const int score = -zwSearch(b, childBeta, childDepth);
        b.UnMakeMove(move);
        if (score >= beta) return beta;
    }
    if (isTimeToStop(b.Nodes)) return 0;
    return static_cast<int16_t>(beta - 1);
}

}  // namespace search
