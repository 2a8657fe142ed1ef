// Zero-window search: plain null-window alpha-beta, static evaluation at the leaves.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace search {

// Searches the window beta - 1 .. beta; no table, no ordering, no quiescence.
int16_t zwSearch(board::Board& b, int16_t beta, uint8_t depth);

}  // namespace search
