// The iterative-deepening driver that the "go" command runs on the search worker.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace search {

// Searches b until stopTime (milliseconds since the Unix epoch; -1 for none), printing
// one "info" line per completed depth and then the "bestmove" line; resets the
// search tables before returning.
void SearchWithStopTime(board::Board& b, int64_t stopTime);

}  // namespace search
