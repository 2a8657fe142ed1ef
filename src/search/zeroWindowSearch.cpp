#include "search/zeroWindowSearch.h"

#include "evaluation/evaluate.h"
#include "search/stop.h"

namespace search {

int16_t zwSearch(board::Board& b, int16_t beta, uint8_t depth) {
    if (isTimeToStop(b.Nodes)) return 0;
    if (depth == 0) return evaluation::Evaluate(b);

    const board::Color color = b.WhiteToMove;
    board::MoveList moves;
    b.GeneratePseudoMoves(moves);
    const board::Bitboard exposure = b.KingExposure(color);
    const int16_t childBeta = static_cast<int16_t>(1 - beta);
    const uint8_t childDepth = static_cast<uint8_t>(depth - 1);

    // Generation order: ordering would cost more than it saves here.
    for (int i = 0; i < moves.Index; ++i) {
        const board::Move move = moves.List[i];
        b.MakeMove(move);
        if (board::NeedsKingTest(move, exposure) && b.IsUnderAttack(b.KingSquare(color), color)) {
            b.UnMakeMove(move);
            continue;
        }
        // A leaf child is scored here: the same stop test and evaluation as its own
        // call would make, without the call.
        const int score = childDepth == 0 ? -(isTimeToStop(b.Nodes) ? 0 : evaluation::Evaluate(b))
                                          : -zwSearch(b, childBeta, childDepth);
        b.UnMakeMove(move);
        if (score >= beta) return beta;
    }
    if (isTimeToStop(b.Nodes)) return 0;
    return static_cast<int16_t>(beta - 1);
}

}  // namespace search
