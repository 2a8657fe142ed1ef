/*
 * Fills the lookup tables and hashing keys that board code shares.
 */
#include "init.h"

#include "masks.h"
#include "zobrist.h"

namespace board {

void InitBoard() {
    fillCastlingTables();
    fillPawnMasks();
    fillSliderTables();
    generateZobristConstants();
}

}  // namespace board
