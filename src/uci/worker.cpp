#include "uci/worker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "search/bound.h"
#include "search/game/search.h"
#include "search/legal.h"
#include "search/output.h"
#include "search/searchThreads.h"
#include "search/search.h"
#include "search/stop.h"
#include "uci/go.h"
#include "uci/info.h"
#include "uci/input.h"
#include "uci/oneThread.h"
#include "uci/uci.h"

namespace uci {

namespace {

// Touched only by the command loop's thread.
std::thread worker;
// Where no thread can be started, the command loop's thread runs the search itself.
bool searchingHere = false;
int64_t budgetAfterHit = -1;
bool holdAfterHit = false;

std::mutex stateMutex;
std::condition_variable stateChanged;
// Guarded by stateMutex.
bool workerDone = true;
bool inputClosed = false;
bool holdBestmove = false;
bool pondering = false;

// Written before a worker starts, read by it: lines past reportedLines are not
// printed, and the printed ones carry "multipv" when it is > 1.
int reportedLines = 1;
bool showWdl = false;
StrengthLevel strength;
// The worker's alone: the lines of the last completed depth, for a weaker level,
// and each as its info line would show it as line 1: a line chosen other than the
// best goes out again before its bestmove, so that the score, depth and line an
// interface shows last are those of the move played.
std::vector<CandidateLine> candidates;
std::vector<std::string> candidateInfos;
// Written before a worker starts, then read by it alone (ponderHit reads only the
// plan, the start and forced, which do not change while it runs).
bool clockManaged = false;
bool forced = false;
TimePlan timePlan;
int64_t startedAt = 0;
RootDraws draws;
// The worker's alone: the own nodes of each completed depth of the running search.
int64_t iterationNodes[search::MaxSearchDepth + 1];
int completedDepths = 0;
int64_t nodesSoFar = 0;
// Whether the last completed depth proved a mate for the side to move.
bool mateProven = false;
// Set by "stop" before it stops the search: nothing more is searched after it.
std::atomic<bool> stopCommanded{false};
// With helpers, how long the last search took past its stop time to end (the helpers
// must each be scheduled to see the stop), and with how many threads. Written by the
// worker, read by the command loop once the worker is joined.
int64_t stopLag = 0;
int stopLagThreads = 1;

// After each completed depth of a clock search: the time manager decides whether
// the next one is started. While pondering nothing is decided; the clock is not ours.
void manageTime(const search::SearchInfo& info) {
    if (!clockManaged || info.multiPV != 1 || info.depth <= completedDepths) return;
    iterationNodes[completedDepths++] = std::max<int64_t>(info.nodes - nodesSoFar, 1);
    nodesSoFar = info.nodes;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (pondering) return;
    }
    if (forced) return search::requestStop();
    // A mate proven at two depths in a row is played at once: more time finds no better.
    const bool mates = info.mateMoves > 0;
    const bool confirmed = mates && mateProven;
    mateProven = mates;
    if (confirmed) return search::requestStop();
    // The search's own speed turns the predicted nodes into milliseconds.
    const int64_t predictedNodes = predictNextIteration(iterationNodes, completedDepths);
    const int64_t predictedMs = millisecondsFor(predictedNodes, info.nodes, info.timeMs);
    // Elapsed from "go", also for a search that pondered before its ponderhit.
    const int64_t elapsed = search::nowMillis() - startedAt;
    if (!startAnotherIteration(timePlan, elapsed, predictedMs)) search::requestStop();
}

void markDone() {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        workerDone = true;
    }
    stateChanged.notify_all();
}

// The worker may write its bestmove as soon as its search ends.
void releaseBestmove() {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        holdBestmove = false;
        pondering = false;
    }
    stateChanged.notify_all();
}

void reportLine(const search::SearchInfo& given) {
    search::SearchInfo info = given;
    // A line whose first move draws at once is worth a draw, whatever the search says.
    if (info.pvLength > 0 && listsMove(draws.immediate, info.pv[0])) {
        info.score = 0;
        info.bound = search::BoundExact;
        info.mateMoves = 0;
    }
    if (!strength.full()) {
        if (info.multiPV == 1) {
            candidates.clear();
            candidateInfos.clear();
        }
        candidates.push_back(candidateOf(info));
        search::SearchInfo asFirst = info;
        asFirst.multiPV = 1;
        candidateInfos.push_back(formatInfo(asFirst, reportedLines > 1));
    }
    if (info.multiPV <= reportedLines) {
        // A mate's score stands beyond every static score: the model reads it as sure.
        const int wdlScore = info.mateMoves > 0   ? evaluation::game::maxStaticScore + 1
                             : info.mateMoves < 0 ? -evaluation::game::maxStaticScore - 1
                                                  : info.score;
        const evaluation::game::Wdl wdl = evaluation::game::wdlFromScore(wdlScore, boardUCI);
        search::WriteLine(formatInfo(info, reportedLines > 1, showWdl ? &wdl : nullptr));
    }
    manageTime(given);
}

// Full strength and the upper levels play with the game search; the lower levels
// choose among the lines of the engine's own search.
search::SearchResult runSearch(board::Board& b, const search::SearchLimits& limits) {
    if (strength.gameSearch) return search::game::Run(b, limits, reportLine);
    return search::RunSearch(b, limits, reportLine);
}

void startIterationLog() {
    completedDepths = 0;
    mateProven = false;
    nodesSoFar = 0;
}

// The root moves to search instead of moves that draw: limits' own, less every move
// that draws at once or lets the opponent draw.
board::MoveList movesThatPlayOn(const search::SearchLimits& limits) {
    board::Move legal[search::MaxMultiPV];
    const int count = search::legalMoves(boardUCI, legal, search::MaxMultiPV);
    board::MoveList kept{};
    for (int i = 0; i < count; ++i) {
        const board::Move move = legal[i];
        if (limits.searchMoves.Index > 0 && !listsMove(limits.searchMoves, move)) continue;
        if (!listsMove(draws.immediate, move) && !listsMove(draws.offered, move)) kept.Push(move);
    }
    return kept;
}

// A clock search at full strength whose answer draws by the rules although it thinks
// itself clearly better searches again, shortly, without the drawing moves, and plays
// on when that keeps at least a draw's worth; one that thinks itself clearly worse
// takes a draw that is there. Both within the move's hard maximum.
void weighDraws(const search::SearchLimits& limits, search::SearchResult& result) {
    if (!clockManaged || !strength.full() || !draws.any() || result.completedDepth == 0) return;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (pondering) return;
    }
    const bool drawing = listsMove(draws.immediate, result.bestMove) || listsMove(draws.offered, result.bestMove);
    if (!drawing && result.score <= -drawMargin && draws.immediate.Index > 0) {
        search::SearchInfo info;
        info.depth = result.completedDepth;
        info.selDepth = result.completedDepth;
        info.pv = &draws.immediate.List[0];
        info.pvLength = 1;
        search::WriteLine(formatInfo(info, false));
        result.bestMove = draws.immediate.List[0];
        result.ponderMove = board::Move{};
        return;
    }
    if (!drawing || result.score < drawMargin) return;
    const board::MoveList others = movesThatPlayOn(limits);
    if (others.Index == 0) return;
    // "stop" first, then the flag: a "stop" that came before this reset is seen below.
    search::Stopped.store(false, std::memory_order_relaxed);
    if (stopCommanded.load()) return;
    const int64_t now = search::nowMillis();
    const int64_t hardEnd = stopTimeAt(startedAt, timePlan.hard);
    if (hardEnd - now < 2) return;
    search::SearchLimits again = limits;
    again.searchMoves = others;
    again.multiPV = 1;
    // Half a planned move more at most, within the hard maximum.
    timePlan = {std::max<int64_t>(timePlan.planned / 2, 1), hardEnd - now};
    startedAt = now;
    again.stopTime = stopTimeAt(now, timePlan.hard);
    startIterationLog();
    const search::SearchResult other = runSearch(boardUCI, again);
    if (other.completedDepth > 0 && other.score >= 0) result = other;
}

void runStandard(const search::SearchLimits& limits) {
    candidates.clear();
    candidateInfos.clear();
    startIterationLog();
    search::SearchResult result = runSearch(boardUCI, limits);
    const int threads = search::searchThreads();
    const int64_t stopTime = search::StopTime.load(std::memory_order_relaxed);
    const int64_t late = stopTime >= 0 ? search::nowMillis() - stopTime : -1;
    if (threads > 1 && late >= 0) {
        stopLag = stopLagThreads == threads ? (stopLag + late + 1) / 2 : late;
        stopLagThreads = threads;
    }
    const int chosen = chooseLine(candidates, strength, strengthRandom());
    if (chosen > 0) {
        result.bestMove = candidates[static_cast<size_t>(chosen)].move;
        result.ponderMove = candidates[static_cast<size_t>(chosen)].reply;
        search::WriteLine(candidateInfos[static_cast<size_t>(chosen)]);
    }
    weighDraws(limits, result);
    if (searchingHere) {
        while (holdBestmove) serveCommandsWhileHeld();
    } else {
        std::unique_lock<std::mutex> lock(stateMutex);
        stateChanged.wait(lock, [] { return !holdBestmove; });
    }
    search::WriteLine(formatBestmove(result));
    // Each search resets its own state: the game search keeps its tables from move
    // to move, and the engine's own search empties its own after each.
    if (strength.gameSearch) search::clearStopState();
    else search::restartSearch();
}

// Runs task on a new worker, or here when no thread is to be had.
template <typename Task>
void launch(Task task) {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        workerDone = false;
    }
    if (!platform::canStartThreads()) {
        searchingHere = true;
        task();
        searchingHere = false;
        endServingDuringSearch();
        markDone();
        return;
    }
    try {
        worker = std::thread([task] {
            task();
            markDone();
        });
    } catch (const std::system_error&) {
        // Here nothing could release a held bestmove: answer when the search ends.
        releaseBestmove();
        task();
        markDone();
    }
}

}  // namespace

void startTimedSearch(int64_t stopTime) {
    launch([stopTime] { search::SearchWithStopTime(boardUCI, stopTime); });
}

int64_t stopLagMs() { return stopLagThreads == search::searchThreads() ? stopLag : 0; }

void startStandardSearch(const PlannedSearch& planned) {
    reportedLines = planned.shownLines;
    showWdl = planned.showWdl;
    strength = planned.strength;
    budgetAfterHit = planned.budgetAfterPonderhit;
    clockManaged = planned.clockManaged;
    forced = planned.forced;
    timePlan = planned.timePlan;
    startedAt = planned.startedAt;
    draws = planned.draws;
    stopCommanded.store(false);
    holdAfterHit = planned.holdBestmove;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        pondering = planned.ponder;
        holdBestmove = planned.ponder || planned.holdBestmove;
    }
    search::prepareSearch();
    const search::SearchLimits limits = planned.limits;
    launch([limits] { runStandard(limits); });
}

void stopSearch() {
    if (searchingHere) {
        // Called from the search's own stop test: it ends at the next one.
        stopCommanded.store(true);
        search::requestStop();
        releaseBestmove();
        return;
    }
    if (!worker.joinable()) return;
    stopCommanded.store(true);
    search::requestStop();
    releaseBestmove();
    // A stopped search answers within milliseconds, so its bestmove still goes out
    // when "quit" or the end of input is already queued behind the stop.
    worker.join();
}

void ponderHit() {
    if (!worker.joinable() && !searchingHere) return;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (!pondering || workerDone) return;
        pondering = false;
        // The search keeps a stop time of -1 from its limits to itself, so this one holds.
        if (clockManaged) {
            // The move counts from "go ponder", as if it had been played then: a long
            // ponder answers at once.
            search::setStopTime(stopTimeAt(startedAt, timePlan.hard));
            if (forced || search::nowMillis() - startedAt >= timePlan.planned) search::requestStop();
        } else if (budgetAfterHit >= 0) {
            search::setStopTime(stopTimeAt(search::nowMillis(), budgetAfterHit));
        }
        holdBestmove = holdAfterHit;
    }
    stateChanged.notify_all();
}

void waitForSearch() {
    if (!worker.joinable()) return;
    {
        std::unique_lock<std::mutex> lock(stateMutex);
        stateChanged.wait(lock, [] { return workerDone || inputClosed; });
        if (!workerDone) {
            lock.unlock();
            endForClosedInput();
        }
    }
    worker.join();
}

void interruptSearchWaits() {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        inputClosed = true;
    }
    stateChanged.notify_all();
}

}  // namespace uci
