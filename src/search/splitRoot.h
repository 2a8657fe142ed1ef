// The root node of an iteration searched by several threads: the first move by the
// driver's thread alone, as the window depends on it, then the others shared out
// one by one to every thread. Each node below the root is searched as ever.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace search {

// What PVSearch(b, -Inf, Inf, depth) does at the driver's root, rootRecord and the
// table included, with the root's later moves searched by all search threads.
int16_t splitRootSearch(board::Board& b, uint8_t depth);

}  // namespace search
