#include "search/stop.h"

#include <algorithm>

#include "search/searchThreads.h"

namespace search {

namespace {

// The start of the next 2048-node block, or the node limit when that comes first. A
// search with helpers under a node limit looks sooner: each thread after its share of
// the nodes left, so that together they pass the limit by a few nodes, not a block
// each. A search without helpers never has a shared limit.
int64_t nextCheckAfter(int64_t nodes) {
    const int64_t next = std::min(((nodes >> 11) + 1) << 11, nodeLimit);
    const int64_t shared = sharedNodeLimit.load(std::memory_order_relaxed);
    if (shared == noNodeLimit) return next;
    const int64_t own = publishedNodes != nullptr ? driverNodes.load(std::memory_order_relaxed) : nodes - searchStartNodes;
    const int64_t left = shared - own - helperNodes();
    return std::min(next, nodes + std::max<int64_t>(left / searchThreads(), 1));
}

}  // namespace

bool reachedStopCheck(int64_t nodes) {
    if (publishedNodes != nullptr) {
        publishedNodes->store(nodes, std::memory_order_relaxed);
        const int64_t limit = sharedNodeLimit.load(std::memory_order_relaxed);
        if (limit != noNodeLimit && driverNodes.load(std::memory_order_relaxed) + helperNodes() >= limit) {
            Stopped.store(true, std::memory_order_relaxed);
            return true;
        }
    } else if (nodeLimit != noNodeLimit) {
        if (nodes + helperNodes() >= nodeLimit) {
            Stopped.store(true, std::memory_order_relaxed);
            return true;
        }
        driverNodes.store(nodes - searchStartNodes, std::memory_order_relaxed);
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
    nextStopCheck = nextCheckAfter(nodes);
}

void shareNodeLimit(int64_t maxNodes) {
    driverNodes.store(0, std::memory_order_relaxed);
    sharedNodeLimit.store(maxNodes > 0 ? maxNodes : noNodeLimit, std::memory_order_relaxed);
    // The driver's first look comes after its share too.
    if (maxNodes > 0 && nextStopCheck != noNodeLimit) nextStopCheck = nextCheckAfter(searchStartNodes);
}

void resumeStopChecks(int64_t nodes) { nextStopCheck = nextCheckAfter(nodes); }

}  // namespace search
