// What a search answers with, whichever search it is.
#pragma once

#include <cstdint>

#include "board/move.h"

namespace search {

struct SearchResult {
    board::Move bestMove{};   // a legal move of the root, or 0 when it has none
    board::Move ponderMove{};  // the second move of bestMove's line, 0 when the line is shorter
    bool hasLegalMove;        // whether the side to move has any legal move
    int completedDepth;       // the last iteration that finished in time, 0 if none
    int16_t score;            // that iteration's score
};

}  // namespace search
