#include "search/stop.h"

#include <algorithm>

#include "search/searchThreads.h"

namespace search {

namespace {

// The longest share: a thread reads the clock at least once per block all the same.
constexpr int64_t longestShare = 2048;

bool budgetShared() { return nodeBudget.load(std::memory_order_relaxed) != noNodeLimit; }

// The start of the next 2048-node block, or the node limit or the end of the thread's
// share when that comes first. A search without helpers never has a budget.
int64_t nextCheckAfter(int64_t nodes) {
    const int64_t next = std::min(((nodes >> 11) + 1) << 11, nodeLimit);
    return budgetShared() ? std::min(next, reservedUpTo) : next;
}

// Takes the thread's next share of the budget: about the nodes left over the threads,
// so that near the limit the threads take ever smaller shares, plus the nodes the
// count passed the last share by between two tests. False when not even those are
// left: the search stops.
bool reserveNodes(int64_t nodes) {
    const int64_t owed = nodes - reservedUpTo;
    int64_t left = nodeBudget.load(std::memory_order_relaxed);
    int64_t share = 0;
    do {
        if (left <= owed) return false;
        share = std::clamp<int64_t>((left - owed) / searchThreads(), 1, longestShare);
    } while (!nodeBudget.compare_exchange_weak(left, left - owed - share, std::memory_order_relaxed));
    reservedUpTo = nodes + share;
    return true;
}

}  // namespace

bool reachedStopCheck(int64_t nodes) {
    if (publishedNodes != nullptr) publishedNodes->store(nodes, std::memory_order_relaxed);
    if (budgetShared()) {
        if (nodes >= reservedUpTo && !reserveNodes(nodes)) {
            Stopped.store(true, std::memory_order_relaxed);
            return true;
        }
    } else if (nodes >= nodeLimit) {
        Stopped.store(true, std::memory_order_relaxed);
        return true;
    }
    nextStopCheck = nextCheckAfter(nodes);
    if (serveCommands != nullptr) {
        serveCommands();
        if (Stopped.load(std::memory_order_relaxed)) return true;
    }
    // Without a stop time the block still moves on, so that a stop time set later
    // (ponderhit) is seen within 2048 nodes and no test comes here twice in a block.
    const int64_t stopTime = StopTime.load(std::memory_order_relaxed);
    if (stopTime != -1 && nowMillis() >= stopTime) {
        Stopped.store(true, std::memory_order_relaxed);
        return true;
    }
    return false;
}

void startStopChecks(int64_t nodes, int64_t maxNodes) {
    searchStartNodes = nodes;
    nodeLimit = maxNodes > 0 && nodes <= noNodeLimit - maxNodes ? nodes + maxNodes : noNodeLimit;
    // Nothing reserved yet: a thread of a search with a budget takes its first share
    // at its first test.
    reservedUpTo = nodes;
    nextStopCheck = nextCheckAfter(nodes);
}

void shareNodeLimit(int64_t maxNodes) {
    nodeBudget.store(maxNodes > 0 ? maxNodes : noNodeLimit, std::memory_order_relaxed);
    reservedUpTo = searchStartNodes;
    if (maxNodes > 0 && nextStopCheck != noNodeLimit) nextStopCheck = nextCheckAfter(searchStartNodes);
}

void returnNodeShare(int64_t nodes) {
    if (!budgetShared()) return;
    nodeBudget.fetch_add(reservedUpTo - nodes, std::memory_order_relaxed);
    reservedUpTo = nodes;
    if (nextStopCheck != noNodeLimit) nextStopCheck = nextCheckAfter(nodes);
}

void resumeStopChecks(int64_t nodes) { nextStopCheck = nextCheckAfter(nodes); }

}  // namespace search
