// The game search's node: one routine for principal-variation and zero-window nodes,
// every rule in the order a node meets it.
#include <algorithm>
#include <cmath>

#include "board/zobrist.h"
#include "evaluation/game/eval.h"
#include "search/game/checks.h"
#include "search/game/internal.h"
#include "search/game/ordering.h"
#include "search/game/parameters.h"
#include "search/game/table.h"
#include "search/stop.h"

namespace search::game {

namespace {

int reductions[MaxPly + 1][64];

void makeNullMove(board::Board& b) {
    b.saveUnMakeInfo();
    b.pushUnMakeInfo();
    ++b.Ply;
    b.Hash ^= board::whiteToMoveZobrist ^ b.Enpassant;
    b.Enpassant = 0;
    b.HalfmoveClock = static_cast<uint8_t>(b.HalfmoveClock + 1);
    b.FlipTurn();
    std::swap(b.friends, b.enemies);
}

void unmakeNullMove(board::Board& b) {
    --b.Ply;
    b.popUnMakeInfo();
    b.FlipTurn();
    std::swap(b.friends, b.enemies);
}

void updatePv(Thread& t, int ply, board::Move move) {
    board::Move* line = t.pv[ply];
    line[0] = move;
    const int childLength = t.pvLength[ply + 1];
    for (int i = 0; i < childLength; ++i) line[i + 1] = t.pv[ply + 1][i];
    t.pvLength[ply] = childLength + 1;
}

bool isRootMove(const Thread& t, board::Move m) {
    for (int i = t.pvIndex; i < t.rootMoveCount; ++i)
        if (t.rootMoves[i].move.SameMove(m)) return true;
    return false;
}

RootMove* findRootMove(Thread& t, board::Move m) {
    for (int i = t.pvIndex; i < t.rootMoveCount; ++i)
        if (t.rootMoves[i].move.SameMove(m)) return &t.rootMoves[i];
    return nullptr;
}

}  // namespace

// Whether the position at ply repeats one since the last irreversible move: one
// strictly after the root, or one of the game's, the root's own included, that came
// twice already. The root is a position of the game: coming back to it once is a
// second occurrence, no draw yet by the rules, and scoring it 0 would hand the side
// to move at the root a draw the opponent need not allow. Nor across a null move:
// the pass is no move of the game, and a draw found through it would tell the null
// move's search that passing holds.
bool isRepetition(const Thread& t, const board::Board& b, int ply) {
    const int here = t.rootKeyIndex + ply;
    int reach = std::min<int>(b.HalfmoveClock, here);
    if (reach < 4) return false;
    // stack[q + 1] holds the move that led to ply q; an empty one there is a null move.
    for (int q = ply; q > 0 && q > ply - reach; --q)
        if (t.stack[q + 1].move.IsEmpty()) {
            reach = ply - q;
            break;
        }
    const uint64_t key = t.keys[here];
    int earlier = 0;
    for (int back = 4; back <= reach; back += 2) {
        const int i = here - back;
        if (t.keys[i] != key) continue;
        if (i > t.rootKeyIndex || ++earlier >= 2) return true;
    }
    return false;
}

int fiftyMoveScore(board::Board& b, int ply) {
    const board::Color us = b.WhiteToMove;
    if (!b.IsUnderAttack(b.KingSquare(us), us) || b.stackFull()) return 0;
    // In check: a draw only with a legal move. Looking is no part of the search's count.
    const int64_t nodes = b.Nodes;
    board::MoveList moves;
    b.GeneratePseudoMoves(moves);
    bool legal = false;
    for (int i = 0; i < moves.Index && !legal; ++i)
        if (b.MakeLegal(moves.List[i])) {
            b.UnMakeMove(moves.List[i]);
            legal = true;
        }
    b.Nodes = nodes;
    return legal ? 0 : -MateScore + ply;
}

void initReductions() {
    for (int d = 0; d <= MaxPly; ++d)
        for (int n = 0; n < 64; ++n)
            reductions[d][n] =
                d == 0 || n == 0 ? 0 : static_cast<int>(reductionBase + std::log(d) * std::log(n) / reductionDivisor);
}

int lateMoveReduction(int depth, int moveNumber) {
    return reductions[std::min(depth, MaxPly)][std::min(moveNumber, 63)];
}

int searchNode(Thread& t, int alpha, int beta, int depth, int ply, bool pvNode, bool cutNode) {
    board::Board& b = t.board;
    const bool root = ply == 0;
    if (pvNode) t.pvLength[ply] = 0;
    if (depth <= 0) return quiesce(t, alpha, beta, ply, pvNode);
    if (isTimeToStop(b.Nodes)) return unwind(t);

    const board::Color us = b.WhiteToMove;
    PlyState* ss = &t.stack[ply + 2];
    t.keys[t.rootKeyIndex + ply] = b.RepetitionKey();
    if (pvNode && ply > t.selDepth) t.selDepth = ply;

    if (!root) {
        // Draws by the rules, and a line too long to follow. A mate given by the move
        // that reaches the fiftieth stands, as the rules say: the front end checks for
        // mate first too.
        if (b.HalfmoveClock >= 100) return fiftyMoveScore(b, ply);
        if (insufficientMaterial(b) || isRepetition(t, b, ply)) return 0;
        if (ply >= MaxPly) return evaluate(t, ply);
        // Mate distance: no line from here beats a mate already found nearer the root.
        alpha = std::max(alpha, -MateScore + ply);
        beta = std::min(beta, MateScore - ply - 1);
        if (alpha >= beta) return alpha;
    }

    // The table.
    TableEntry entry;
    const uint64_t key = b.Hash;
    const bool hit = probeTable(key, entry);
    const int tableScore = hit ? scoreFromTable(entry.score, ply) : NoScore;
    const uint16_t tableMove = hit ? entry.move : 0;
    if (!pvNode && hit && entry.depth >= depth && b.HalfmoveClock < tableCutoffClock &&
        boundHolds(entry.bound, tableScore >= beta ? BoundLower : BoundUpper))
        return tableScore;

    const bool inCheck = b.IsUnderAttack(b.KingSquare(us), us);
    ss->inCheck = inCheck;
    (ss + 1)->move = board::Move{};
    t.killers[ply + 1][0] = t.killers[ply + 1][1] = board::Move{};

    int eval;
    bool improving = false;
    if (inCheck) {
        eval = ss->staticEval = NoScore;
    } else {
        eval = ss->staticEval = hit && entry.eval != NoScore ? entry.eval : evaluate(t, ply);
        if (!hit) {
            checkStoring(t);
            storeTable(key, 0, eval, 0, BoundNone, board::Move{});
        }
        // The table's score is a better guess than the static one where its bound allows.
        if (tableScore != NoScore && boundHolds(entry.bound, tableScore > eval ? BoundLower : BoundUpper))
            eval = tableScore;
        const int before = (ss - 2)->staticEval;
        improving = before != NoScore && ss->staticEval > before;
    }

    if (!pvNode && !inCheck) {
        // Reverse futility: far enough above beta that nothing quiet will bring it back.
        if (depth <= reverseFutilityDepth && eval - reverseFutilityMargin * (depth - improving) >= beta &&
            eval < MateBound)
            return eval;

        // Razoring: hopeless near the horizon unless a capture saves it.
        if (depth <= razorDepth && eval + razorMargin * depth < alpha) {
            const int score = quiesce(t, alpha - 1, alpha, ply, false);
            if (score < alpha) return score;
        }

        // Null move: a position good enough after passing is good enough. Not without
        // pieces (zugzwang), and verified at great depths.
        if (depth >= nullMinDepth && eval >= beta && ss->staticEval >= beta && !(ss - 1)->move.IsEmpty() &&
            ply >= t.nullMinPly && hasNonPawnMaterial(b, us) && beta > -MateBound && !b.stackFull()) {
            const int r = nullBase + depth / nullDivisor + std::min((eval - beta) / nullEvalDivisor, nullEvalMax);
            ss->move = board::Move{};
            ss->continuation = &t.continuation[board::None][0];
            t.accumulators.onNullMove(ply);
            makeNullMove(b);
            const int score = -searchNode(t, -beta, -beta + 1, depth - r, ply + 1, false, !cutNode);
            unmakeNullMove(b);
            if (Stopped.load(std::memory_order_relaxed)) return unwind(t);
            if (score >= beta) {
                const int bounded = score >= MateBound ? beta : score;
                if (depth < nullVerifyDepth || t.nullMinPly > 0) return bounded;
                t.nullMinPly = ply + nullVerifyShare * (depth - r) / 4;
                const int verified = searchNode(t, beta - 1, beta, depth - r, ply, false, false);
                t.nullMinPly = 0;
                if (verified >= beta) return bounded;
            }
        }
    }

    // Without a table move, a shallower search here costs less than a wrong order.
    if (tableMove == 0 && depth >= iirDepth && (pvNode || cutNode)) --depth;

    board::MoveList moves;
    b.GeneratePseudoMoves(moves);
    int scores[board::MaxMoveList];
    const board::Move previous = (ss - 1)->move;
    const board::Move counter = previous.IsEmpty() ? board::Move{} : t.counters[previous.Piece()][previous.To()];
    const Continuations cont{(ss - 1)->continuation, (ss - 2)->continuation};
    MovePicker picker(t, b, moves, scores, tableMove, ply, counter, cont);
    if (root) {
        // The root's order is the last iteration's, best first.
        for (int i = 0; i < moves.Index; ++i) {
            scores[i] = -(1 << 30);
            for (int k = t.pvIndex; k < t.rootMoveCount; ++k)
                if (t.rootMoves[k].move.SameMove(moves.List[i])) scores[i] = (1 << 30) - k;
        }
    }

    board::Move quietsTried[64];
    int quietCount = 0;
    board::Move capturesTried[32];
    int captureCount = 0;
    int bestScore = -Infinite;
    board::Move bestMove{};
    int moveCount = 0;
    const CheckSquares checks(b, us ^ 1);
    const int originalAlpha = alpha;
    bool skipQuiets = false;

    for (int rootIndex = 0;;) {
        int k = 0;
        board::Move move;
        if (root) {
            if (rootIndex >= moves.Index) break;
            k = rootIndex;
            move = pickNext(moves, scores, rootIndex++);
            if (!isRootMove(t, move)) continue;
        } else {
            move = picker.next(k);
            if (move.IsEmpty()) break;
        }
        const bool quiet = isQuiet(move);
        const int orderScore = orderScoreOf(root, picker, scores, k, move);
        const bool tableHit = matchesPacked(move, tableMove);
        const bool checking = checks.gives(b, move);
        if (quiet && skipQuiets && !tableHit && !checking) continue;

        const int lmrDepth = std::max(depth - 1 - lateMoveReduction(depth, moveCount + 1), 0);
        // Pruning near the horizon, once a move that does not lose is in hand.
        if (!root && bestScore > -MateBound && hasNonPawnMaterial(b, us)) {
            if (quiet && !checking) {
                if (moveCount >= (lateMoveBase + depth * depth) / (2 - improving)) {
                    skipQuiets = true;
                    picker.skipQuiets();
                    continue;
                }
                if (!inCheck && lmrDepth <= futilityDepth &&
                    ss->staticEval + futilityBase + futilityPerPly * lmrDepth <= alpha) {
                    skipQuiets = true;
                    picker.skipQuiets();
                    continue;
                }
                if (lmrDepth <= seePruneDepth && !seeAtLeast(b, move, -seeQuietMargin * lmrDepth * lmrDepth)) continue;
            } else if (!quiet && depth <= seePruneDepth && orderScore < goodCaptureScore &&
                       !seeAtLeast(b, move, -seeCaptureMargin * depth)) {
                continue;
            }
        }

        const int64_t nodesBefore = b.Nodes;
        t.accumulators.onMove(ply, b, move);
        if (!b.MakeLegal(move)) continue;
        ++moveCount;
        if (root) rootMoveStarted(t, move, moveCount);
        prefetchTable(b.Hash);
        ss->move = move;
        ss->continuation = &t.continuation[move.Piece()][move.To()];
        if (quiet) {
            if (quietCount < 64) quietsTried[quietCount++] = move;
        } else if (captureCount < 32) {
            capturesTried[captureCount++] = move;
        }

        const board::Color them = us ^ 1;
        const bool givesCheck = b.IsUnderAttack(b.KingSquare(them), them);
        // Check extension, held within twice the iteration's depth.
        const int extension = givesCheck && ply < checkExtensionLimit * t.rootDepth ? 1 : 0;
        const int newDepth = depth - 1 + extension;

        int score;
        // Late moves first with a reduced zero window.
        if (depth >= lmrMinDepth && moveCount > 1 + pvNode && (quiet || orderScore < goodCaptureScore)) {
            int r = lateMoveReduction(depth, moveCount);
            if (pvNode) r -= lmrPvNode;
            if (cutNode) r += lmrCutNode;
            if (!improving) r += lmrNotImproving;
            if (quiet) {
                if (orderScore >= killerScore) r -= lmrRefutation;
                else r -= std::clamp(orderScore / lmrHistoryDivisor, -lmrHistoryMax, lmrHistoryMax);
            } else {
                r -= lmrCapture;
            }
            if (givesCheck) r -= lmrGivesCheck;
            const int reduced = std::clamp(newDepth - r, 1, newDepth);
            score = -searchNode(t, -alpha - 1, -alpha, reduced, ply + 1, false, true);
            if (score > alpha && reduced < newDepth)
                score = -searchNode(t, -alpha - 1, -alpha, newDepth, ply + 1, false, !cutNode);
        } else if (!pvNode || moveCount > 1) {
            score = -searchNode(t, -alpha - 1, -alpha, newDepth, ply + 1, false, !cutNode);
        } else {
            score = alpha + 1;  // the first move of a PV node goes to the full window at once
        }
        if (pvNode && (moveCount == 1 || score > alpha))
            score = -searchNode(t, -beta, -alpha, newDepth, ply + 1, true, false);
        b.UnMakeMove(move);

        // A stopped child's score means nothing.
        if (Stopped.load(std::memory_order_relaxed)) return unwind(t);

        if (root) {
            RootMove* rm = findRootMove(t, move);
            rm->nodes += b.Nodes - nodesBefore;
            if (moveCount == 1 || score > alpha) {
                rm->score = score;
                rm->selDepth = t.selDepth;
                rm->bound = score >= beta ? BoundLower : score <= alpha ? BoundUpper : BoundExact;
                rm->pv[0] = move;
                rm->pvLength = 1;
                for (int i = 0; i < t.pvLength[1] && i + 1 < MaxPly; ++i) rm->pv[rm->pvLength++] = t.pv[1][i];
            } else {
                rm->score = -Infinite;
            }
        }

        if (score > bestScore) {
            bestScore = score;
            if (score > alpha) {
                bestMove = move;
                if (pvNode && !root) updatePv(t, ply, move);
                if (score >= beta) break;
                alpha = score;
            }
        }
    }

    if (moveCount == 0) {
        // With no legal move the game is over: mated, or stalemate. At the root with
        // every move excluded there is nothing to report either.
        if (root && t.rootMoveCount > 0) return alpha;
        return inCheck ? -MateScore + ply : 0;
    }

    // The histories learn from the move that cut off, and from the ones tried before it.
    if (bestScore >= beta && !bestMove.IsEmpty()) {
        const int bonus = historyBonus(depth);
        if (isQuiet(bestMove)) {
            if (!bestMove.SameMove(t.killers[ply][0])) {
                t.killers[ply][1] = t.killers[ply][0];
                t.killers[ply][0] = bestMove;
            }
            if (!previous.IsEmpty()) t.counters[previous.Piece()][previous.To()] = bestMove;
            updateQuiet(t, us, bestMove, bonus, cont);
            for (int i = 0; i < quietCount; ++i)
                if (!quietsTried[i].SameMove(bestMove)) updateQuiet(t, us, quietsTried[i], -bonus, cont);
        } else {
            updateCapture(t, bestMove, bonus);
        }
        for (int i = 0; i < captureCount; ++i)
            if (!capturesTried[i].SameMove(bestMove)) updateCapture(t, capturesTried[i], -bonus);
    }

    // With several lines, only the first line's search sees every root move: a later
    // line's result is that of the position without the better moves, and is not stored.
    if (!root || t.pvIndex == 0) {
        const int bound = bestScore >= beta ? BoundLower : bestScore > originalAlpha ? BoundExact : BoundUpper;
        checkStoring(t);
        storeTable(key, scoreToTable(bestScore, ply), ss->staticEval, depth, bound, bestMove);
    }
    return bestScore;
}

}  // namespace search::game
