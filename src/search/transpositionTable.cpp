#include "search/transpositionTable.h"

#include <sys/mman.h>

#include <cstring>

namespace search {

// Aligned to the huge-page size so the kernel can back it with huge pages; zero
// as static storage, without a constructor running over it.
alignas(2 * 1024 * 1024) TranspositionTable transpositionTable[ttSize];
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
#ifdef MADV_HUGEPAGE
    madvise(static_cast<void*>(transpositionTable), sizeof transpositionTable, MADV_HUGEPAGE);
#endif
    std::memset(static_cast<void*>(transpositionTable), 0, sizeof transpositionTable);
}

}  // namespace search
