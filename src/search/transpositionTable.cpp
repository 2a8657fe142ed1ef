#include "search/transpositionTable.h"

#include <cstring>

#include "platform/platform.h"

namespace search {

// Zero as static storage, without a constructor running over it.
TranspositionTable transpositionTable[ttSize];
// Slots of generation 0 (the zeroed table) are already stale.
uint8_t ttGeneration = 1;

void clearTranspositionTable() {
    if (++ttGeneration == 0) {
        // The counter came round: slots written 256 searches ago would look fresh again.
        std::memset(static_cast<void*>(transpositionTable), 0, sizeof transpositionTable);
        ttGeneration = 1;
    }
}

void prepareTranspositionTable() {
    // The array itself is not aligned to huge pages (that confuses profilers' symbol
    // readers): they cover its inside.
    platform::adviseHugePages(transpositionTable, sizeof transpositionTable);
    std::memset(static_cast<void*>(transpositionTable), 0, sizeof transpositionTable);
}

}  // namespace search
