// A fixed-size list of moves, owned by the routine that fills it.
#pragma once

#include <cstdint>

#include "constants.h"
#include "move.h"

namespace board {

struct MoveList {
    Move List[MaxMoveList];
    uint16_t Index = 0;

    // Only the count is reset: the entries past Index are never read.
    MoveList() {}

    // Appends when there is room; a full list drops the move.
    void Push(Move move) {
        if (Index < MaxMoveList) List[Index++] = move;
    }
};

}  // namespace board
