#include "search/transpositionTable.h"

#include "platform/platform.h"

namespace search {

namespace {

void emptySlots() {
    for (TTSlot& slot : transpositionTable) {
        slot.check.store(0, std::memory_order_relaxed);
        slot.data.store(0, std::memory_order_relaxed);
        slot.move.store(0, std::memory_order_relaxed);
    }
}

}  // namespace

// Zero as static storage, without a constructor running over it.
TTSlot transpositionTable[ttSize];
// Slots of generation 0 (the zeroed table) are already stale.
uint8_t ttGeneration = 1;

void clearTranspositionTable() {
    if (++ttGeneration == 0) {
        // The counter came round: slots written 256 searches ago would look fresh again.
        emptySlots();
        ttGeneration = 1;
    }
}

void prepareTranspositionTable() {
    // The array itself is not aligned to huge pages (that confuses profilers' symbol
    // readers): they cover its inside.
    if (platform::prepareLargeBlock(transpositionTable, sizeof transpositionTable)) emptySlots();
}

}  // namespace search
