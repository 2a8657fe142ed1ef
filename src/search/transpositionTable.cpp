#include "search/transpositionTable.h"

#include <algorithm>

namespace search {

constinit TranspositionTable transpositionTable[ttSize]{};

void clearTranspositionTable() {
    std::fill(std::begin(transpositionTable), std::end(transpositionTable), TranspositionTable{});
}

}  // namespace search
