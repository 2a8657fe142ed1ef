// The game search's iterative deepening: aspiration windows round the last score,
// several root lines, and helper threads that search the same tree through the
// shared table (each its own board and ordering tables).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "evaluation/network/current.h"
#include "search/game/internal.h"
#include "search/game/parameters.h"
#include "search/game/search.h"
#include "search/game/table.h"
#include "search/legal.h"
#include "search/mate.h"
#include "search/searchThreads.h"
#include "search/stop.h"

namespace search::game {

namespace {

// Thread 0 is the driver's (the caller's thread); the others run on the helpers.
std::vector<std::unique_ptr<Thread>> threads;

uint64_t gameKeys[MaxHistoryKeys];
int gameKeyCount = 0;

// Written by the driver before the helpers start, read by them.
const board::Board* rootBoard = nullptr;
board::Move rootList[MaxMultiPV];
int rootListCount = 0;
int rootMultiPV = 1;
int rootMaxDepth = 1;
std::atomic<int> nextHelper{1};

// The driver's: where "currmove" goes, and from when.
CurrentMoveSink currentSink = nullptr;
int64_t currentFrom = 0;

void ensureThreads(int count) {
    while (static_cast<int>(threads.size()) < count) {
        auto t = std::make_unique<Thread>();
        t->clearTables();
        threads.push_back(std::move(t));
    }
}

void setUp(Thread& t, const board::Board& b) {
    t.board = b;
    // The line starts here: the whole unmake stack is the search's.
    t.board.unMakeInfoIndex = 0;
    t.selDepth = 0;
    t.nullMinPly = 0;
    std::copy(gameKeys, gameKeys + gameKeyCount, t.keys);
    t.rootKeyIndex = gameKeyCount > 0 ? gameKeyCount - 1 : 0;
    t.keys[t.rootKeyIndex] = t.board.RepetitionKey();
    t.accumulators.reset(evaluation::network::current(), t.board);
    for (PlyState& s : t.stack) s = PlyState{board::Move{}, NoScore, false, &t.continuation[board::None][0]};
    t.rootMoveCount = rootListCount;
    for (int i = 0; i < rootListCount; ++i) {
        RootMove& rm = t.rootMoves[i];
        rm = RootMove{};
        rm.move = rootList[i];
    }
    t.pvIndex = 0;
}

// The score as the front end reads it: mates counted from the game's first ply,
// as the engine's own search counts them.
int16_t reportedScore(int score, int rootPly) {
    if (score >= MateBound) return static_cast<int16_t>(MateValue - rootPly - (MateScore - score));
    if (score <= -MateBound) return static_cast<int16_t>(-(MateValue - rootPly - (MateScore + score)));
    return static_cast<int16_t>(score);
}

void sortRootMoves(Thread& t, int from, int to) {
    std::stable_sort(t.rootMoves + from, t.rootMoves + to,
                     [](const RootMove& a, const RootMove& b) { return a.score > b.score; });
}

// A line of one move gets the reply the table holds, so that "ponder" has a move.
void extendFromTable(Thread& t, RootMove& rm) {
    if (rm.pvLength != 1) return;
    board::Board& b = t.board;
    // Looking up the reply is no part of the search's count.
    const int64_t nodes = b.Nodes;
    b.saveUnMakeInfo();
    b.MakeMove(rm.pv[0]);
    TableEntry entry;
    if (probeTable(b.Hash, entry) && entry.move != 0) {
        board::MoveList moves;
        b.GeneratePseudoMoves(moves);
        for (int i = 0; i < moves.Index; ++i) {
            const board::Move m = moves.List[i];
            if (!matchesPacked(m, entry.move)) continue;
            if (b.MakeLegal(m)) {
                b.UnMakeMove(m);
                rm.pv[rm.pvLength++] = m;
            }
            break;
        }
    }
    b.UnMakeMove(rm.pv[0]);
    b.Nodes = nodes;
}

// One depth, every line: false when a limit cut it short.
bool searchDepth(Thread& t, int depth, int lines) {
    t.rootDepth = depth;
    t.unwinding = false;  // a stop held back during depth 1 was cleared again
    for (int i = 0; i < t.rootMoveCount; ++i) {
        t.rootMoves[i].previousScore = t.rootMoves[i].score;
        t.rootMoves[i].nodes = 0;
    }
    for (t.pvIndex = 0; t.pvIndex < lines; ++t.pvIndex) {
        for (int i = t.pvIndex; i < t.rootMoveCount; ++i) t.rootMoves[i].score = -Infinite;
        t.selDepth = 0;
        AspirationWindow window(t.rootMoves[t.pvIndex].previousScore, depth);
        for (;;) {
            const int score = searchNode(t, window.alpha, window.beta, depth, 0, true, false);
            sortRootMoves(t, t.pvIndex, t.rootMoveCount);
            if (Stopped.load(std::memory_order_relaxed)) return false;
            if (!window.failed(score)) break;
        }
        sortRootMoves(t, 0, t.pvIndex + 1);
    }
    // A later line, searched with its own windows, can come out above the first: the
    // root's entry then holds the first line's move, not the best line's.
    if (lines > 1) {
        const RootMove& best = t.rootMoves[0];
        TableEntry entry;
        const int eval = probeTable(t.board.Hash, entry) ? entry.eval : NoScore;
        storeTable(t.board.Hash, scoreToTable(best.score, 0), eval, depth, best.bound, best.move);
    }
    return true;
}

void helperJob(board::Board& hb) {
    const int id = nextHelper.fetch_add(1, std::memory_order_relaxed);
    Thread& t = *threads[static_cast<size_t>(id)];
    setUp(t, *rootBoard);
    t.board.Nodes = hb.Nodes;
    // Half the helpers a depth ahead, so that the threads spread over more of the tree.
    for (int depth = 1 + (id & 1); depth <= rootMaxDepth; ++depth) {
        if (!searchDepth(t, depth, rootMultiPV)) break;
    }
    hb.Nodes = t.board.Nodes;
}

bool listed(const board::MoveList& list, board::Move m) {
    for (int i = 0; i < list.Index; ++i)
        if (list.List[i].SameMove(m)) return true;
    return false;
}

// The share of the iteration's nodes (the driver's own) that went to the best move.
int bestMovePermille(const Thread& t) {
    int64_t all = 0;
    for (int i = 0; i < t.rootMoveCount; ++i) all += t.rootMoves[i].nodes;
    return all > 0 ? static_cast<int>(t.rootMoves[0].nodes * 1000 / all) : -1;
}

}  // namespace

void rootMoveStarted(const Thread& t, board::Move move, int number) {
    // Only the driver reports, and only once a search has run long enough for an
    // interface to show what it is on: a clock read per root move costs nothing.
    if (currentSink == nullptr || &t != threads[0].get() || nowMillis() < currentFrom) return;
    currentSink(t.rootDepth, move, number);
}

void Thread::clearTables() {
    std::memset(history, 0, sizeof history);
    std::memset(captureHistory, 0, sizeof captureHistory);
    std::memset(continuation, 0, sizeof continuation);
    for (auto& k : killers) k[0] = k[1] = board::Move{};
    for (auto& row : counters)
        for (auto& m : row) m = board::Move{};
}

const evaluation::game::PawnTable& pawnTableOf(int thread) {
    ensureThreads(thread + 1);
    return threads[static_cast<size_t>(thread)]->pawns;
}

void setGameKeys(const uint64_t* keys, int count) {
    // Only the latest keys can still be repeated: the fifty-move rule ends the rest.
    const int kept = std::min(count, MaxHistoryKeys);
    std::copy(keys + (count - kept), keys + count, gameKeys);
    gameKeyCount = kept;
}

void newGame() {
    clearTable();
    for (auto& t : threads) t->clearTables();
}

SearchResult Run(board::Board& b, const SearchLimits& limits, InfoSink sink, CurrentMoveSink current) {
    static const bool ready = (initReductions(), true);
    (void)ready;
    newSearchGeneration();
    const int64_t startTime = nowMillis();
    currentSink = current;
    currentFrom = startTime + currentMoveAfterMs;
    if (limits.stopTime != -1) StopTime.store(limits.stopTime, std::memory_order_relaxed);

    board::Move legal[MaxMultiPV];
    const int legalCount = legalMoves(b, legal, MaxMultiPV);
    rootListCount = 0;
    for (int i = 0; i < legalCount; ++i)
        if (limits.searchMoves.Index == 0 || listed(limits.searchMoves, legal[i])) rootList[rootListCount++] = legal[i];
    if (rootListCount == 0) {
        std::copy(legal, legal + legalCount, rootList);
        rootListCount = legalCount;
    }
    SearchResult result{board::Move{}, board::Move{}, legalCount > 0, 0, 0};
    const int lines = std::clamp(limits.multiPV, 1, std::max(rootListCount, 1));
    rootMultiPV = lines;
    rootMaxDepth = std::clamp(limits.maxDepth, 1, MaxPly - 8);

    const int helpers = searchThreads() - 1;
    ensureThreads(helpers + 1);
    Thread& main = *threads[0];
    setUp(main, b);
    startStopChecks(main.board.Nodes, limits.nodes);
    const int64_t startNodes = main.board.Nodes;
    rootBoard = &b;
    // The helpers join once depth 1 is done: a "stop" held back during depth 1 is
    // cleared again, and a helper unwinding from it meanwhile would take its aborted
    // scores for real ones and store them in the table.
    bool helpersRunning = false;
    const auto startHelperThreads = [&] {
        if (helpers == 0 || helpersRunning) return;
        helpersRunning = true;
        startHelpers();
        shareNodeLimit(limits.nodes);
        nextHelper.store(1, std::memory_order_relaxed);
        runOnHelpers(helperJob);
    };

    const auto report = [&](int depth, int count, const RootMove* moves, bool cut) {
        SearchInfo info;
        info.depth = depth;
        info.totalNodes = main.board.Nodes + (helpersRunning ? helperNodes() : 0);
        info.nodes = main.board.Nodes - startNodes + (helpersRunning ? helperNodes() : 0);
        info.timeMs = nowMillis() - startTime;
        info.hashfull = tableHashfull();
        if (count == 0) {
            // No legal move: mated or stalemate, one line without moves.
            info.score = reportedScore(
                main.stack[2].inCheck || b.IsUnderAttack(b.KingSquare(b.WhiteToMove), b.WhiteToMove) ? -MateScore : 0,
                b.Ply);
            info.selDepth = depth;
            if (sink != nullptr) sink(info);
            return;
        }
        for (int k = 0; k < count; ++k) {
            const RootMove& rm = moves[k];
            info.multiPV = k + 1;
            info.selDepth = std::max(rm.selDepth, depth);
            info.score = reportedScore(rm.score, b.Ply);
            info.bound = cut ? BoundLower : BoundExact;
            info.mateMoves = mateMoves(info.score, b.Ply);
            info.pv = rm.pv;
            info.pvLength = rm.pvLength;
            info.bestMovePermille = k == 0 && !cut ? bestMovePermille(main) : -1;
            if (sink != nullptr) sink(info);
        }
    };

    if (legalCount == 0) {
        report(1, 0, nullptr, false);
        result.completedDepth = 1;
        result.score =
            reportedScore(b.IsUnderAttack(b.KingSquare(b.WhiteToMove), b.WhiteToMove) ? -MateScore : 0, b.Ply);
        return result;
    }

    board::Move bestMove = rootList[0];
    for (int depth = 1; depth <= rootMaxDepth; ++depth) {
        bool done;
        if (depth == 1 && limits.wholeFirstDepth) {
            // Depth 1 to its end, whatever comes meanwhile; a stop is held back till then.
            holdStopChecks();
            bool stopHeld = false;
            while (!(done = searchDepth(main, 1, lines))) {
                stopHeld = true;
                Stopped.store(false, std::memory_order_relaxed);
            }
            resumeStopChecks(main.board.Nodes);
            if (stopHeld) Stopped.store(true, std::memory_order_relaxed);
        } else {
            done = searchDepth(main, depth, lines);
        }
        if (!done) {
            // Cut short: a root move that beat the last depth's best there, searched in
            // full, answers instead, after a lower-bound line of that depth.
            const RootMove& first = main.rootMoves[0];
            if (result.completedDepth > 0 && lines == 1 && first.score > -Infinite && first.bound != BoundUpper &&
                !first.move.SameMove(bestMove) && first.pvLength > 0) {
                RootMove line = first;
                extendFromTable(main, line);
                report(depth, 1, &line, true);
                result.bestMove = line.move;
                result.ponderMove = line.pvLength >= 2 ? line.pv[1] : board::Move{};
                result.score = reportedScore(line.score, b.Ply);
            }
            break;
        }
        if (!Stopped.load(std::memory_order_relaxed)) startHelperThreads();
        for (int k = 0; k < lines; ++k) extendFromTable(main, main.rootMoves[k]);
        report(depth, lines, main.rootMoves, false);
        const RootMove& best = main.rootMoves[0];
        bestMove = best.move;
        result.bestMove = best.move;
        result.ponderMove = best.pvLength >= 2 ? best.pv[1] : board::Move{};
        result.completedDepth = depth;
        result.score = reportedScore(best.score, b.Ply);

        if (Stopped.load(std::memory_order_relaxed) || clockRanOut()) break;
        if (main.board.Nodes + (helpersRunning ? helperNodes() : 0) >= nodeLimit) break;
        const int mate = mateMoves(result.score, b.Ply);
        if (limits.mate > 0 && mate > 0 && mate <= limits.mate) break;
    }

    if (helpersRunning) {
        requestStop();
        waitForHelpers();
        shareNodeLimit(0);
    }
    b.Nodes = main.board.Nodes;
    if (result.bestMove.IsEmpty())
        result.bestMove = main.rootMoves[0].score > -Infinite ? main.rootMoves[0].move : bestMove;
    return result;
}

}  // namespace search::game
