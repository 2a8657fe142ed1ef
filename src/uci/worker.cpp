#include "uci/worker.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "search/output.h"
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
StrengthLevel strength;
// The worker's alone: the lines of the last completed depth, for a weaker level.
std::vector<CandidateLine> candidates;
// Written before a worker starts, then read by it alone (ponderHit reads only the
// plan and the start, which do not change while it runs).
bool clockManaged = false;
TimePlan timePlan;
int64_t startedAt = 0;
int64_t lastIterationEnd = 0;
int64_t lastIteration = 0;
int64_t iterationBefore = 0;

// After each completed depth of a clock search: the time manager decides whether
// the next one is started. While pondering nothing is decided; the clock is not ours.
void manageTime(const search::SearchInfo& info) {
    if (!clockManaged || info.multiPV != 1) return;
    iterationBefore = lastIteration;
    lastIteration = info.timeMs - lastIterationEnd;
    lastIterationEnd = info.timeMs;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (pondering) return;
    }
    // Elapsed from "go", also for a search that pondered before its ponderhit.
    const int64_t elapsed = search::nowMillis() - startedAt;
    if (!startAnotherIteration(timePlan, elapsed, lastIteration, iterationBefore)) search::requestStop();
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

void reportLine(const search::SearchInfo& info) {
    if (!strength.full()) {
        if (info.multiPV == 1) candidates.clear();
        candidates.push_back(candidateOf(info));
    }
    if (info.multiPV <= reportedLines) search::WriteLine(formatInfo(info, reportedLines > 1));
    manageTime(info);
}

void runStandard(const search::SearchLimits& limits) {
    candidates.clear();
    search::SearchResult result = search::RunSearch(boardUCI, limits, reportLine);
    const int chosen = chooseLine(candidates, strength, strengthRandom());
    if (chosen > 0) {
        result.bestMove = candidates[static_cast<size_t>(chosen)].move;
        result.ponderMove = candidates[static_cast<size_t>(chosen)].reply;
    }
    if (searchingHere) {
        while (holdBestmove) serveCommandsWhileHeld();
    } else {
        std::unique_lock<std::mutex> lock(stateMutex);
        stateChanged.wait(lock, [] { return !holdBestmove; });
    }
    search::WriteLine(formatBestmove(result));
    search::restartSearch();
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

void startStandardSearch(const PlannedSearch& planned) {
    reportedLines = planned.shownLines;
    strength = planned.strength;
    budgetAfterHit = planned.budgetAfterPonderhit;
    clockManaged = planned.clockManaged;
    timePlan = planned.timePlan;
    startedAt = planned.startedAt;
    lastIterationEnd = lastIteration = iterationBefore = 0;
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
        search::requestStop();
        releaseBestmove();
        return;
    }
    if (!worker.joinable()) return;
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
            if (search::nowMillis() - startedAt >= timePlan.planned) search::requestStop();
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
