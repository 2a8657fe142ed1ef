// The driver for front ends that format their own lines: limits, several root
// lines, whole lines from the table, mate distances.
#include <algorithm>

#include "search/counterMoves.h"
#include "search/historyMoves.h"
#include "search/principalVariation.h"
#include "search/pvSplit.h"
#include "search/pvSearch.h"
#include "search/quiesce.h"
#include "search/rootSearch.h"
#include "search/searchThreads.h"
#include "search/search.h"
#include "search/stop.h"
#include "search/transpositionTable.h"

namespace search {

namespace {

// Worker-only scratch, static so that the driver allocates nothing. A position has
// at most 218 legal moves, so MaxMultiPV places hold every root move.
board::Move allowedMoves[MaxMultiPV];
board::Move otherMoves[MaxMultiPV];
RootLine lines[MaxMultiPV];
board::Move pvLine[MaxSearchDepth];

// Run on each helper's thread as a shared search starts: its history and counter
// moves start afresh, as the driver's do after each search.
void freshOrderingTables() {
    clearHistoryMoves();
    clearCounterMoves();
}

bool listed(const board::Move* moves, int count, board::Move move) {
    for (int i = 0; i < count; ++i)
        if (moves[i].SameMove(move)) return true;
    return false;
}

// Keeps the legal moves that searchMoves names, each once; all of them when it
// names none.
int keepSearchMoves(board::Move* moves, int count, const board::MoveList& searchMoves) {
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (listed(searchMoves.List, searchMoves.Index, moves[i])) moves[kept++] = moves[i];
    return kept > 0 ? kept : count;
}

// The moves of the last completed depth first, best first, so that the next
// depth's windows close early; the others keep their order.
void orderByLines(board::Move* moves, int count, const RootLine* done, int doneCount) {
    int front = 0;
    for (int k = 0; k < doneCount; ++k) {
        for (int i = front; i < count; ++i) {
            if (!moves[i].SameMove(done[k].move)) continue;
            std::rotate(moves + front, moves + i, moves + i + 1);
            ++front;
            break;
        }
    }
}

int16_t selectiveDepth(const board::Board& b, int depth) {
    return static_cast<int16_t>(std::max(depth, deepestPly - b.Ply));
}

// What every line of a depth reports besides its own move, score and bound.
SearchInfo progress(const board::Board& b, int depth, int64_t startNodes, int64_t helpers, int64_t elapsed) {
    SearchInfo info;
    info.depth = depth;
    info.selDepth = selectiveDepth(b, depth);
    info.totalNodes = b.Nodes + helpers;
    info.nodes = b.Nodes - startNodes + helpers;
    info.timeMs = elapsed;
    info.hashfull = hashfull();
    info.pv = pvLine;
    return info;
}

}  // namespace

namespace {

// One depth of RunSearch over the allowed root moves: false when a limit cut it short,
// with interrupted then the best fully searched root move, if any.
struct Iteration {
    board::Board& b;
    int allowedCount;
    int want;
    bool restricted;
    board::Move fallback;

    int lineCount = 0;
    int16_t rootScore = 0;
    board::Move interrupted{};
    // The ordinary one-line root search cut short: whether interrupted beat the first
    // root move, both searched to the end, and at which depth with which score.
    bool overtook = false;
    int cutDepth = 0;
    int16_t cutScore = 0;

    bool run(int depth) {
        lineCount = 0;
        rootScore = 0;
        if (restricted) {
            if (!searchRootLines(b, allowedMoves, allowedCount, depth, want, lines, lineCount)) {
                if (lineCount > 0) interrupted = lines[0].move;
                return false;
            }
            rootScore = lines[0].score;
            return true;
        }
        RootIteration root;
        if (!searchRoot(b, depth, fallback, root)) {
            interrupted = root.move;
            // With several lines the first is not the depth's answer on its own.
            overtook = root.overtook && want <= 1;
            cutDepth = depth;
            cutScore = root.score;
            return false;
        }
        rootScore = root.score;
        if (allowedCount > 0) lines[lineCount++] = RootLine{root.move, root.score, root.flag};
        if (want > 1) {
            int others = 0;
            for (int i = 0; i < allowedCount; ++i)
                if (!allowedMoves[i].SameMove(root.move)) otherMoves[others++] = allowedMoves[i];
            int extra = 0;
            if (!searchRootLines(b, otherMoves, others, depth, want - 1, lines + 1, extra)) {
                interrupted = root.move;
                return false;
            }
            lineCount += extra;
            // Line 1 came from another search; a later line may have scored above it.
            for (int i = 0; i + 1 < lineCount && lines[i].score < lines[i + 1].score; ++i)
                std::swap(lines[i], lines[i + 1]);
        }
        return true;
    }

    // Depth 1 to its end: a "stop" that cuts it short is held back and the depth is
    // searched again; limits are not looked at until it is done.
    void runWhole() {
        holdStopChecks();
        bool stopHeld = false;
        while (!run(1)) {
            stopHeld = true;
            Stopped.store(false, std::memory_order_relaxed);
        }
        resumeStopChecks(b.Nodes);
        if (stopHeld) Stopped.store(true, std::memory_order_relaxed);
    }
};

}  // namespace

SearchResult RunSearch(board::Board& b, const SearchLimits& limits, InfoSink sink) {
    takeUpKillerMoves();
    const int64_t startTime = nowMillis();
    const int64_t startNodes = b.Nodes;
    // A search without a stop time keeps the one a ponderhit may already have set.
    if (limits.stopTime != -1) StopTime.store(limits.stopTime, std::memory_order_relaxed);
    startStopChecks(b.Nodes, limits.nodes);

    const int legalCount = legalMoves(b, allowedMoves, MaxMultiPV);
    const int allowedCount = keepSearchMoves(allowedMoves, legalCount, limits.searchMoves);
    const int want = std::min(std::clamp(limits.multiPV, 1, MaxMultiPV), allowedCount);
    // The ordinary root search answers line 1 unless the root moves are restricted.
    const bool restricted = allowedCount < legalCount;
    const board::Move fallback = allowedCount > 0 ? allowedMoves[0] : board::Move{};
    SearchResult result{board::Move{}, board::Move{}, legalCount > 0, 0, 0};
    // More threads share the work of the ordinary search; several lines or a
    // restricted root are searched by this thread alone.
    const bool split = searchThreads() > 1 && !restricted && want <= 1;
    if (split) {
        startHelpers();
        resetHelpers(freshOrderingTables);
        shareNodeLimit(limits.nodes);
    }
    splitting = split;
    Iteration iteration{b, allowedCount, want, restricted, fallback};

    rootRecord.rootPly = b.Ply;
    const int maxDepth = std::clamp(limits.maxDepth, 1, MaxSearchDepth);
    for (int depth = 1; depth <= maxDepth; ++depth) {
        if (!depthFits(b, depth)) break;
        deepestPly = b.Ply;

        if (depth == 1 && limits.wholeFirstDepth) iteration.runWhole();
        else if (!iteration.run(depth)) break;
        const int lineCount = iteration.lineCount;
        const int16_t rootScore = iteration.rootScore;
        const int64_t elapsed = nowMillis() - startTime;

        result.bestMove = lineCount > 0 ? lines[0].move : board::Move{};
        result.completedDepth = depth;
        result.score = lineCount > 0 ? lines[0].score : rootScore;
        result.ponderMove = board::Move{};

        const int64_t helpers = split ? helperNodes() : 0;
        SearchInfo info = progress(b, depth, startNodes, helpers, elapsed);
        // No legal move: one line, without moves, with the mate or stalemate score.
        const int reported = std::max(lineCount, 1);
        for (int k = 0; k < reported; ++k) {
            const RootLine line = lineCount > 0 ? lines[k] : RootLine{board::Move{}, rootScore, TTExact};
            info.multiPV = k + 1;
            info.score = line.score;
            info.bound = line.bound;
            info.mateMoves = mateMoves(line.score, b.Ply);
            info.pvLength = lineCount > 0 ? principalVariation(b, line.move, depth, pvLine) : 0;
            if (k == 0 && info.pvLength >= 2) result.ponderMove = pvLine[1];
            if (sink != nullptr) sink(info);
        }

        if (!result.hasLegalMove) break;
        if (Stopped.load(std::memory_order_relaxed) || clockRanOut() || b.Nodes + helpers >= nodeLimit) break;
        const int mate = mateMoves(result.score, b.Ply);
        if (limits.mate > 0 && mate > 0 && mate <= limits.mate) break;
        orderByLines(allowedMoves, allowedCount, lines, lineCount);
    }
    rootRecord.rootDepth = -1;
    putAwayKillerMoves();
    splitting = false;
    if (split) shareNodeLimit(0);

    // A root move that beat the first one a depth deeper than the last completed
    // depth answers instead: the first move was that depth's best.
    if (result.completedDepth > 0 && iteration.overtook && listed(allowedMoves, allowedCount, iteration.interrupted)) {
        result.bestMove = iteration.interrupted;
        result.score = iteration.cutScore;
        const int64_t helpers = split ? helperNodes() : 0;
        SearchInfo info = progress(b, iteration.cutDepth, startNodes, helpers, nowMillis() - startTime);
        info.score = result.score;
        // The moves after it were not all searched.
        info.bound = TTLowerBound;
        info.mateMoves = mateMoves(result.score, b.Ply);
        info.pvLength = principalVariation(b, result.bestMove, iteration.cutDepth, pvLine);
        result.ponderMove = info.pvLength >= 2 ? pvLine[1] : board::Move{};
        if (sink != nullptr) sink(info);
    }

    // Nothing completed: the best fully searched move of the cut iteration, else the
    // first allowed move.
    if (result.completedDepth == 0) {
        const board::Move interrupted = iteration.interrupted;
        result.bestMove =
            !interrupted.IsEmpty() && listed(allowedMoves, allowedCount, interrupted) ? interrupted : fallback;
    }
    return result;
}

}  // namespace search
