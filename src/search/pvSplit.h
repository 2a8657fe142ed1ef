// The nodes that several threads search together: those of the leftmost line from
// the root, whose window is full (-Inf, Inf) and so never cut off. Each is searched
// as PVSearch searches it, except that once its first move is done the later moves
// are shared out one by one to every search thread. The first move's subtree, on the
// same line, is shared in turn, so one split runs at a time. Every node below a
// split's moves is searched by one thread, as ever.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/pvSearch.h"

namespace search {

// Shallower nodes take less time than waking the helpers.
inline constexpr uint8_t splitMinDepth = 3;

// Set on the driver's thread for a search whose work is shared among threads.
constinit inline thread_local bool splitting = false;

inline bool splitsHere(int16_t alpha, int16_t beta, uint8_t depth) {
    return splitting && depth >= splitMinDepth && alpha == -Inf && beta == Inf;
}

// What PVSearch(b, -Inf, Inf, depth) does, rootRecord and the table included, with
// the later moves searched by all search threads.
int16_t splitPVNode(board::Board& b, uint8_t depth);

}  // namespace search
