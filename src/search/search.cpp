/*
 * Iterative deepening for one position, and the resets between searches. RunIterations searches
 * depth 1, 2 and so on through searchRoot, hands a text line to the sink after each finished
 * depth, and ends at the depth limit, the clock, a full unmake stack or a root without legal
 * moves. searchRoot, which RunSearch uses too, prepares rootRecord, lets PVSearch fill it, and
 * picks the answer from the table or that record. SearchWithStopTime prints the best move before
 * restartSearch empties the table and resets the stop state.
 */
#include "search/search.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "search/counterMoves.h"
#include "search/historyMoves.h"
#include "search/killerMoves.h"
#include "search/legal.h"
#include "search/output.h"
#include "search/pvSearch.h"
#include "search/rootSearch.h"
#include "search/searchThreads.h"
#include "search/stop.h"
#include "search/transpositionTable.h"

namespace search {

namespace {

int piecesOnBoard(const board::Board& b) {
    // Counted per bitboard, not from occupied: a capture removes one of these.
    int count = 0;
    for (int color = 0; color < 2; ++color)
        for (board::Piece piece : board::pieceTypes) count += board::PopCount(b.Bitboards[color][piece]);
    return count;
}

const char* kindWord(uint8_t flag) {
    if (flag == TTLowerBound) return "lowerbound";
    if (flag == TTUpperBound) return "upperbound";
    return "cp";
}

}  // namespace

// Each capture removes a piece, so a line of captures below the nominal depth is no longer than
// the piece count. With index 0, depth 10 and 32 pieces, 0 + 10 + 32 + 2 = 44 entries must fit in
// MaxPly.
bool depthFits(const board::Board& b, int depth) {
    if (b.unMakeInfoIndex < 0) return false;
    return b.unMakeInfoIndex + depth + piecesOnBoard(b) + 2 <= board::MaxPly;
}

SearchResult RunIterations(board::Board& b, int64_t stopTime, int maxDepth, LineSink sink) {
    takeUpKillerMoves();
    const int64_t startTime = nowMillis();
    StopTime.store(stopTime, std::memory_order_relaxed);
    startClockBlocks(b.Nodes);

    const board::Move fallback = firstLegalMove(b);
    SearchResult result{board::Move{}, board::Move{}, !fallback.IsEmpty(), 0, 0};
    board::Move interrupted{};  // the root's best move of an iteration cut short

    rootRecord.rootPly = b.Ply;
    if (maxDepth > MaxSearchDepth) maxDepth = MaxSearchDepth;
    for (int depth = 1; depth <= maxDepth; ++depth) {
        // Stop deepening before the unmake stack could run full.
        if (!depthFits(b, depth)) break;
        RootIteration root;
        // A cut depth leaves result untouched, so the last completed depth still answers.
        if (!searchRoot(b, depth, fallback, root)) {
            interrupted = root.move;
            break;
        }
        const int64_t elapsed = nowMillis() - startTime;

        result.bestMove = root.move;
        result.completedDepth = depth;
        result.score = root.score;
        if (sink != nullptr) {
            char line[160];
            const std::string text = result.hasLegalMove ? root.move.MoveToString() : "0000";
            const int length =
                std::snprintf(line, sizeof line, "info depth %d score %s %d nodes %" PRId64 " time %" PRId64 " pv %s",
                              depth, kindWord(root.flag), root.score, b.Nodes, elapsed, text.c_str());
            // snprintf returns the length it wanted, not what it wrote: 170 would be cut to the
            // 159 characters that fit before the terminator. A negative return means failure and
            // sends no line.
            if (length > 0) sink(std::string_view(line, std::min(static_cast<size_t>(length), sizeof line - 1)));
        }
        // Mate or stalemate on the board: every deeper iteration would say the same.
        if (!result.hasLegalMove) break;
        if (clockRanOut()) break;
    }
    // No real depth equals -1, so later PVSearch calls at this ply are not taken for the driver's
    // root.
    rootRecord.rootDepth = -1;
    putAwayKillerMoves();

    // Nothing completed: the interrupted root's best so far, else the first legal move.
    if (result.completedDepth == 0) result.bestMove = isLegalMove(b, interrupted) ? interrupted : fallback;
    return result;
}

bool searchRoot(board::Board& b, int depth, board::Move fallback, RootIteration& out) {
    // The caller must have set rootPly already; the root node is recognised by ply and depth
    // together.
    rootRecord.rootDepth = depth;
    rootRecord.bestMove = board::Move{};
    rootRecord.flag = TTExact;
    rootRecord.overtook = false;

    out.score = PVSearch(b, -Inf, Inf, static_cast<uint8_t>(depth));
    if (isTimeToStop(b.Nodes)) {
        out.move = rootRecord.bestMove;
        out.overtook = rootRecord.overtook;
        // Without an overtaking move, out.score stays whatever the interrupted PVSearch returned,
        // so callers should use it only with overtook.
        if (out.overtook) out.score = rootRecord.bestScore;
        return false;
    }
    // The root's slot may hold another position that won it; then the root's own
    // result answers.
    const TranspositionTable slot = ttSlot(b.Hash);
    out.move = rootRecord.bestMove;
    out.flag = rootRecord.flag;
    // Move and flag are taken together, so the reported kind of score belongs to the reported
    // move.
    if (slot.Hash == b.Hash && isLegalMove(b, slot.BestMove)) {
        out.move = slot.BestMove;
        out.flag = slot.Flag;
    }
    if (!isLegalMove(b, out.move)) out.move = fallback;
    return true;
}

std::string BestMoveLine(const SearchResult& result) {
    const bool hasMove = result.hasLegalMove && !result.bestMove.IsEmpty();
    const std::string text = hasMove ? result.bestMove.MoveToString() : "0000";
    return "bestmove  " + text;
}

void SearchWithStopTime(board::Board& b, int64_t stopTime) {
    const SearchResult result = RunIterations(b, stopTime, MaxSearchDepth, WriteLine);
    WriteLine(BestMoveLine(result));
    restartSearch();
}

void restartSearch() {
    clearHistoryMoves();
    clearCounterMoves();
    Stopped.store(false, std::memory_order_relaxed);
    StopTime.store(-1, std::memory_order_relaxed);
    clearTranspositionTable();
}

// Unlike restartSearch alone, this also forgets the killer moves, which otherwise carry over from
// one search to the next.
void clearSearchTables() {
    restartSearch();
    clearKillerMoves();
    putAwayKillerMoves();  // the next search takes up none
    resetHelpers(clearKillerMoves);
}

}  // namespace search
