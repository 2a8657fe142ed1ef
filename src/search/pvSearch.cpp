/*
 * Searches a node with an open window by negamax: the first legal move gets the full window, later
 * ones usually a cheap zero-window test first. A cut-off returns beta itself, and a node where no
 * move beats alpha returns alpha. Results go to the transposition table and, at the root, to
 * rootRecord as well. After a stop the returned 0 is no score, so callers must check for the stop
 * before using it.
 */
#include "search/pvSearch.h"

#include "search/pvSplit.h"
#include "search/quiesce.h"
#include "search/scoreMoves.h"
#include "search/stop.h"
#include "search/transpositionTable.h"
#include "search/zeroWindowSearch.h"

namespace search {

int16_t PVSearch(board::Board& b, int16_t alpha, int16_t beta, uint8_t depth) {
    if (splitsHere(alpha, beta, depth)) return splitPVNode(b, depth);
    if (isTimeToStop(b.Nodes)) return 0;

    board::Move bestMove{};
    const int16_t ttValue = probeHash(b.Hash, alpha, beta, depth, bestMove, b.HalfmoveClock);
    if (ttValue != NoHashEntry) return ttValue;

    if (depth == 0) return Quiesce(b, alpha, beta);

    // Without a table move, shallower searches of this same node run only to leave one in the
    // table; their scores are dropped. Depth 12 would run depths 1 to 5.
    if (bestMove.IsEmpty() && depth > internalIDminDepth) {
        for (uint8_t i = 1; i < depth / 2; ++i) PVSearch(b, alpha, beta, i);
        bestMove = GetBestMove(b.Hash);
    }

    // The depth test matters as well as the ply: the shallower searches above run at the root's
    // ply too and must not overwrite rootRecord.
    const bool isRoot = b.Ply == rootRecord.rootPly && depth == rootRecord.rootDepth;
    uint8_t hashFlag = TTUpperBound;
    const board::Color color = b.WhiteToMove;
    const bool isInCheck = b.IsUnderAttack(b.KingSquare(color), color);
    bool bSearchPv = true;
    bool hasLegalMove = false;
    // Lower than any negated 16-bit score, so the first legal move always becomes bestMove, even
    // when it fails to beat alpha.
    int bestScore = -32768;
    int a = alpha;
    const uint8_t childDepth = static_cast<uint8_t>(depth - 1);
    const int16_t childAlpha = static_cast<int16_t>(-beta);

    board::MoveList moves;
    b.GeneratePseudoMoves(moves);
    scoreMoves(b, moves, bestMove);

    for (int k = 0; k < moves.Index; ++k) {
        pickMove(moves, k);
        const board::Move move = moves.List[k];
        const bool isExtended = searchedWithFullWindow(b, move, isInCheck, color);

        b.MakeMove(move);
        if (b.IsUnderAttack(b.KingSquare(color), color)) {
            b.UnMakeMove(move);
            continue;
        }
        int score;
        if (bSearchPv || isExtended) {
            score = -PVSearch(b, childAlpha, static_cast<int16_t>(-a), childDepth);
        } else {
            // With a = 30 and beta = 80, the move is tested against -30; only if the negated
            // result exceeds 30 is it searched again with the window -80 to -30.
            score = -zwSearch(b, static_cast<int16_t>(-a), childDepth);
            if (score > a) score = -PVSearch(b, childAlpha, static_cast<int16_t>(-a), childDepth);
        }
        b.UnMakeMove(move);
        // A stopped child returned 0 without a search: at the root that 0 must not
        // take the answer from a move searched before it. (The first move tried, the
        // best by ordering, stands when none was.) Read the flag only, so the clock is
        // read as before.
        if (isRoot && hasLegalMove && Stopped.load(std::memory_order_relaxed)) return 0;

        if (score >= beta) {
            if (isRoot) {
                rootRecord.bestMove = move;
                rootRecord.flag = TTLowerBound;
            }
            // Past a stop the score may rest on a child's placeholder 0, so neither the ordering
            // tables nor the transposition table may learn from it.
            if (isTimeToStop(b.Nodes)) return 0;
            if (move.Capture() == board::None) {
                saveKillerMove(b.Ply, move);
                saveCounterMove(color, move);
                saveHistoryMove(color, move, depth);
            }
            recordHash(b.Hash, beta, depth, TTLowerBound, move, b.HalfmoveClock);
            return beta;
        }
        if (score > a) {
            a = score;
            hashFlag = TTExact;
        }
        if (score > bestScore) {
            bestMove = move;
            bestScore = score;
            if (isRoot) {
                rootRecord.bestMove = move;
                rootRecord.bestScore = static_cast<int16_t>(score);
                rootRecord.overtook = hasLegalMove;
            }
        }
        bSearchPv = false;
        hasLegalMove = true;
    }

    // Adding the ply makes a later mate score higher for the mated side, so it prefers the longest
    // defence. No legal move without check is stalemate, 0.
    if (!hasLegalMove) return isInCheck ? static_cast<int16_t>(b.Ply - MateValue) : int16_t{0};
    if (isTimeToStop(b.Nodes)) return 0;
    recordHash(b.Hash, static_cast<int16_t>(a), depth, hashFlag, bestMove, b.HalfmoveClock);
    if (isRoot) rootRecord.flag = hashFlag;
    return static_cast<int16_t>(a);
}

}  // namespace search
