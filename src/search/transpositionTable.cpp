#include "search/transpositionTable.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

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
#ifdef MADV_HUGEPAGE
    // Huge pages cover the 2 MB-aligned inside of the table; its two ends keep
    // ordinary pages. (Aligning the array itself confuses profilers' symbol readers.)
    constexpr uintptr_t hugePage = 2 * 1024 * 1024;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(transpositionTable);
    const uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t last = (begin + sizeof transpositionTable) & ~(hugePage - 1);
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
    std::memset(static_cast<void*>(transpositionTable), 0, sizeof transpositionTable);
}

}  // namespace search
