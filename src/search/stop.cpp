#include "search/stop.h"

#include <algorithm>

#include "search/searchThreads.h"

namespace search {

namespace {

// The start of the next 2048-node block, or the node limit when that comes first.
int64_t nextCheckAfter(int64_t nodes) { return std::min(((nodes >> 11) + 1) << 11, nodeLimit); }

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
}

void resumeStopChecks(int64_t nodes) { nextStopCheck = nextCheckAfter(nodes); }

}  // namespace search
