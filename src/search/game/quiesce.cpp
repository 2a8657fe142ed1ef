// The game search's quiescence: captures and queen promotions until the position
// is quiet, every evasion when in check.
#include <algorithm>

#include "evaluation/game/eval.h"
#include "search/game/internal.h"
#include "search/game/ordering.h"
#include "search/game/parameters.h"
#include "search/game/table.h"
#include "search/stop.h"

namespace search::game {

namespace {

// Pushes to the queen join the captures: they change the material as much.
void addQueenPushes(const board::Board& b, board::MoveList& moves) {
    using namespace board;
    const Color c = b.WhiteToMove;
    // The rank one step before promotion, seen from the side to move: a white pawn on square 52
    // pushes to 60, a black one on 12 to 4.
    const Bitboard seventh = c == White ? 0x00FF000000000000ULL : 0x000000000000FF00ULL;
    Bitboard pawns = b.Bitboards[c][Pawn] & seventh;
    while (pawns) {
        const Square from = PopLowestBit(pawns);
        const Square to = static_cast<Square>(c == White ? from + 8 : from - 8);
        if (!(b.occupied & SquareBit(to))) moves.Push(NewMove(Pawn, from, to, None, Queen, Promotion));
    }
}

}  // namespace

// A negamax search that is fail-soft: the result may lie outside alpha and beta. Out of check the
// static score is a floor, since the side to move may decline every capture; in check there is no
// such floor and every evasion is tried.
int quiesce(Thread& t, int alpha, int beta, int ply, bool pvNode) {
    board::Board& b = t.board;
    // Cleared before any return, because the parent copies this line's length after the call.
    if (pvNode) t.pvLength[ply] = 0;
    if (isTimeToStop(b.Nodes)) return unwind(t);
    if (ply > t.selDepth) t.selDepth = ply;
    if (insufficientMaterial(b)) return 0;
    if (ply >= MaxPly) return evaluate(t, ply);

    const board::Color us = b.WhiteToMove;
    TableEntry entry;
    const uint64_t key = b.Hash;
    const bool hit = probeTable(key, entry);
    const int tableScore = hit ? scoreFromTable(entry.score, ply) : NoScore;
    if (!pvNode && hit && entry.bound != BoundNone &&
        boundHolds(entry.bound, tableScore >= beta ? BoundLower : BoundUpper))
        return tableScore;

    const bool inCheck = b.IsUnderAttack(b.KingSquare(us), us);
    int bestScore = -Infinite;
    int staticEval = NoScore;
    if (!inCheck) {
        // Nodes in check store NoScore as their eval, so a hit alone does not prove there is one
        // to reuse.
        staticEval = hit && entry.eval != NoScore ? entry.eval : evaluate(t, ply);
        bestScore = staticEval;
        // A table score replaces the static one where its bound points the right way: static 40
        // with a lower bound of 90 gives 90.
        if (tableScore != NoScore && boundHolds(entry.bound, tableScore > bestScore ? BoundLower : BoundUpper))
            bestScore = tableScore;
        if (bestScore >= beta) {
            // An existing entry is left alone, as it may hold a deeper result than this depth 0
            // one.
            if (!hit) {
                checkStoring(t);
                storeTable(key, scoreToTable(bestScore, ply), staticEval, 0, BoundLower, board::Move{});
            }
            return bestScore;
        }
        alpha = std::max(alpha, bestScore);
    }

    board::MoveList moves;
    if (inCheck) {
        b.GeneratePseudoMoves(moves);
    } else {
        b.GeneratePseudoCaptures(moves);
        addQueenPushes(b, moves);
    }
    int scores[board::MaxMoveList];
    for (int i = 0; i < moves.Index; ++i) {
        const board::Move m = moves.List[i];
        const int victim = seeValue[m.Flag() == board::EnpassantCapture ? board::Pawn : m.Capture()];
        // Pawn takes queen scores 8 * 950 - 100 / 16 = 7594, queen takes pawn 800 - 59 = 741.
        // Quiet evasions get 0 and come after the captures.
        scores[i] = matchesPacked(m, hit ? entry.move : 0) ? tableMoveScore
                    : m.Capture() != board::None || m.Flag() == board::EnpassantCapture
                        ? qsVictimWeight * victim - seeValue[m.Piece()] / qsAttackerDivisor + seeValue[m.Promotion()]
                        : (m.Promotion() != board::None ? seeValue[m.Promotion()] : 0);
    }

    board::Move bestMove{};
    int legal = 0;
    // Taken after the static score has raised alpha, so a node where no move beats that score is
    // stored as an upper bound.
    const int originalAlpha = alpha;
    for (int k = 0; k < moves.Index; ++k) {
        const board::Move move = pickNext(moves, scores, k);
        const bool promotion = move.Promotion() != board::None;
        if (!inCheck) {
            if (promotion && move.Promotion() != board::Queen) continue;
            // Captures that cannot reach alpha even with their victim, and losing ones.
            const int victim = seeValue[move.Flag() == board::EnpassantCapture ? board::Pawn : move.Capture()];
            // With a static score of 100, a pawn as victim and a margin of 200, the capture is
            // skipped once alpha is 400 or more.
            if (!promotion && staticEval + victim + deltaMargin <= alpha) continue;
            if (!seeAtLeast(b, move, qsSeeThreshold)) continue;
        }
        // Must run before the move is made: it is handed the board as it stands before the move.
        t.accumulators.onMove(ply, b, move);
        if (!b.MakeLegal(move)) continue;
        ++legal;
        t.stack[ply + 2].move = move;
        const int score = -quiesce(t, -beta, -alpha, ply + 1, pvNode);
        b.UnMakeMove(move);
        // Checked after the move is taken back, so the board is restored, and before the
        // unfinished score can reach bestScore or the table.
        if (Stopped.load(std::memory_order_relaxed)) return unwind(t);
        if (score > bestScore) {
            bestScore = score;
            if (score > alpha) {
                bestMove = move;
                if (pvNode) {
                    t.pv[ply][0] = move;
                    for (int i = 0; i < t.pvLength[ply + 1]; ++i) t.pv[ply][i + 1] = t.pv[ply + 1][i];
                    t.pvLength[ply] = t.pvLength[ply + 1] + 1;
                }
                if (score >= beta) break;
                alpha = score;
            }
        }
    }
    // No evasion is skipped above, so none being legal means mate. Adding ply makes a nearer mate
    // score better for the winner.
    if (inCheck && legal == 0) return -MateScore + ply;

    // Outside principal-variation nodes a score is never stored as exact, only as a bound.
    const int bound = bestScore >= beta ? BoundLower : bestScore > originalAlpha && pvNode ? BoundExact : BoundUpper;
    checkStoring(t);
    storeTable(key, scoreToTable(bestScore, ply), staticEval, 0, bound, bestMove);
    return bestScore;
}

}  // namespace search::game
