/*
 * Plays out captures by recursive fail-hard negamax, taking the static score as a floor, until no
 * capture raises alpha or one reaches beta.
 */
#include "search/quiesce.h"

#include "evaluation/evaluate.h"
#include "search/scoreMoves.h"
#include "search/stop.h"

namespace search {

int16_t Quiesce(board::Board& b, int16_t alpha, int16_t beta) {
    if (isTimeToStop(b.Nodes)) return 0;
    if (b.Ply > deepestPly) deepestPly = b.Ply;

    const int standPat = evaluation::Evaluate(b);
    if (standPat >= beta) return beta;
    // From here on alpha is at least the clamped static score, so alpha - 200
    // stays inside the 16-bit range.
    int a = standPat > alpha ? standPat : alpha;

    // Read before any move is made: the king test after MakeMove concerns the side that just
    // moved.
    const board::Color color = b.WhiteToMove;
    board::MoveList moves;
    b.GeneratePseudoCaptures(moves);
    scoreCaptures(moves);

    for (int k = 0; k < moves.Index; ++k) {
        pickMove(moves, k);
        const board::Move move = moves.List[k];
        b.MakeMove(move);
        if (b.IsUnderAttack(b.KingSquare(color), color)) {
            b.UnMakeMove(move);
            continue;
        }
        // With a = 50 and beta = 120 the child gets (-120, -50); its -80 comes back as 80.
        const int score = -Quiesce(b, static_cast<int16_t>(-beta), static_cast<int16_t>(-a));
        b.UnMakeMove(move);
        if (score >= beta) return beta;
        if (deltaPruned(score, a)) return static_cast<int16_t>(a);
        if (score > a) a = score;
    }
    // Without a legal capture this is the floor set above, even when the side to move is mated.
    return static_cast<int16_t>(a);
}

}  // namespace search
