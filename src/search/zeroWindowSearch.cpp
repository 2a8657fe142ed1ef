#include "search/zeroWindowSearch.h"

#include <type_traits>

#include "evaluation/evaluate.h"
#include "search/stop.h"

namespace search {

namespace {

struct NoCache {
    explicit NoCache(const board::Board&) {}
};

// The moves of one node, in generation order: ordering would cost more than it saves
// here. Nothing below this node reads the hash (no table, no repetitions), so it is
// not kept: each unmake brings the caller's back. At depth 1 (Frontier) the children
// are leaves, scored here with the same stop test and evaluation as their own calls
// would make, reusing this node's attack walks; that loop, without the recursive
// call, keeps the board's words in registers.
template <bool Frontier>
int16_t zwMoves(board::Board& b, int16_t beta, uint8_t depth) {
    const board::Color color = b.WhiteToMove;
    board::MoveList moves;
    b.GeneratePseudoMoves(moves);
    const board::Bitboard exposure = b.KingExposure(color);
    const std::conditional_t<Frontier, evaluation::ReachCache, NoCache> reach(b);
    for (int i = 0; i < moves.Index; ++i) {
        const board::Move move = moves.List[i];
        b.MakeMove<false>(move);
        if (board::NeedsKingTest(move, exposure) && b.IsUnderAttack(b.KingSquare(color), color)) {
            b.UnMakeMove(move);
            continue;
        }
        int score;
        if constexpr (Frontier) score = -(isTimeToStop(b.Nodes) ? 0 : evaluation::EvaluateChild(b, reach));
        else score = -zwSearch(b, static_cast<int16_t>(1 - beta), static_cast<uint8_t>(depth - 1));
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
    return depth == 1 ? zwMoves<true>(b, beta, depth) : zwMoves<false>(b, beta, depth);
}

}  // namespace search
