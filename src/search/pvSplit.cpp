#include "search/pvSplit.h"

#include <atomic>
#include <mutex>

#include "search/pvSearch.h"
#include "search/scoreMoves.h"
#include "search/searchThreads.h"
#include "search/stop.h"
#include "search/transpositionTable.h"
#include "search/zeroWindowSearch.h"

namespace search {

namespace {

// The later moves of the node being split and what they have found. Written by the
// driver before the helpers start; then the move index, alpha and the best move
// change under the threads' hands.
struct SharedNode {
    board::Board board;     // the node's position, for the helpers
    board::MoveList moves;  // best-ordered; the first move is already searched
    uint8_t childDepth = 0;
    bool isInCheck = false;
    std::atomic<int> next{0};
    std::atomic<int> alpha{0};
    std::mutex bestMutex;
    board::Move bestMove{};  // guarded by bestMutex
};

SharedNode shared;

// Takes the node's moves until none is left or the search stops, on any search thread.
void searchSharedMoves(board::Board& b) {
    const board::Color color = b.WhiteToMove;
    for (;;) {
        const int i = shared.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= shared.moves.Index || Stopped.load(std::memory_order_relaxed)) return;
        const board::Move move = shared.moves.List[i];
        // The same choice of window as PVSearch makes, from this thread's tables.
        const bool isExtended = searchedWithFullWindow(b, move, shared.isInCheck, color);
        b.saveUnMakeInfo();
        b.MakeMove(move);
        if (b.IsUnderAttack(b.KingSquare(color), color)) {
            b.UnMakeMove(move);
            continue;
        }
        const int16_t a = static_cast<int16_t>(shared.alpha.load(std::memory_order_relaxed));
        int score;
        if (isExtended) {
            score = -PVSearch(b, -Inf, static_cast<int16_t>(-a), shared.childDepth);
        } else {
            score = -zwSearch(b, static_cast<int16_t>(-a), shared.childDepth);
            if (score > a) score = -PVSearch(b, -Inf, static_cast<int16_t>(-a), shared.childDepth);
        }
        b.UnMakeMove(move);
        // A stopped child returned 0 without a search: it must not count.
        if (Stopped.load(std::memory_order_relaxed)) return;
        std::lock_guard<std::mutex> lock(shared.bestMutex);
        if (score > shared.alpha.load(std::memory_order_relaxed)) {
            shared.alpha.store(score, std::memory_order_relaxed);
            shared.bestMove = move;
        }
    }
}

// A helper's part: its board goes to the node; its count of nodes stays its own.
void helpAtNode(board::Board& b) {
    const int64_t nodes = b.Nodes;
    b = shared.board;
    b.Nodes = nodes;
    searchSharedMoves(b);
}

}  // namespace

int16_t splitPVNode(board::Board& b, uint8_t depth) {
    if (isTimeToStop(b.Nodes)) return 0;

    board::Move bestMove{};
    const int16_t ttValue = probeHash(b.Hash, -Inf, Inf, depth, bestMove, b.HalfmoveClock);
    if (ttValue != NoHashEntry) return ttValue;

    if (bestMove.IsEmpty() && depth > internalIDminDepth) {
        for (uint8_t i = 1; i < depth / 2; ++i) PVSearch(b, -Inf, Inf, i);
        bestMove = GetBestMove(b.Hash);
    }

    const bool isRoot = b.Ply == rootRecord.rootPly && depth == rootRecord.rootDepth;
    const board::Color color = b.WhiteToMove;
    const bool isInCheck = b.IsUnderAttack(b.KingSquare(color), color);
    const uint8_t childDepth = static_cast<uint8_t>(depth - 1);

    // The first move's subtree splits nodes of its own: the shared list is filled
    // only once it is done.
    board::MoveList moves;
    b.GeneratePseudoMoves(moves);
    scoreMoves(b, moves, bestMove);
    // The whole order at once: the scores do not change while the root searches.
    for (int k = 0; k < moves.Index; ++k) pickMove(moves, k);

    // The first legal move alone, with the full window.
    int first = 0;
    int16_t a = -Inf;
    bool hasLegalMove = false;
    for (; first < moves.Index && !hasLegalMove; ++first) {
        const board::Move move = moves.List[first];
        b.MakeMove(move);
        if (b.IsUnderAttack(b.KingSquare(color), color)) {
            b.UnMakeMove(move);
            continue;
        }
        a = static_cast<int16_t>(-PVSearch(b, -Inf, Inf, childDepth));
        b.UnMakeMove(move);
        hasLegalMove = true;
        bestMove = move;
        if (isRoot) rootRecord.bestMove = move;
    }
    if (!hasLegalMove) return isInCheck ? static_cast<int16_t>(b.Ply - MateValue) : int16_t{0};
    if (Stopped.load(std::memory_order_relaxed)) return 0;
    const board::Move firstMove = bestMove;
    if (isRoot) {
        rootRecord.bestScore = a;
        rootRecord.overtook = false;
    }

    shared.childDepth = childDepth;
    shared.isInCheck = isInCheck;
    shared.moves = moves;
    shared.next.store(first, std::memory_order_relaxed);
    shared.alpha.store(a, std::memory_order_relaxed);
    shared.bestMove = bestMove;
    shared.board = b;
    runOnHelpers(helpAtNode);
    searchSharedMoves(b);
    // The helpers may search on for a while: they can use the rest of this share.
    returnNodeShare(b.Nodes);
    waitForHelpers();

    // The first move's window was full, so the node's score is exact, as in PVSearch.
    a = static_cast<int16_t>(shared.alpha.load(std::memory_order_relaxed));
    bestMove = shared.bestMove;
    if (isRoot) {
        rootRecord.bestMove = bestMove;
        rootRecord.bestScore = a;
        rootRecord.overtook = !bestMove.SameMove(firstMove);
    }
    if (isTimeToStop(b.Nodes)) return 0;
    recordHash(b.Hash, a, depth, TTExact, bestMove, b.HalfmoveClock);
    if (isRoot) rootRecord.flag = TTExact;
    return a;
}

}  // namespace search
