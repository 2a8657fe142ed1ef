// The line a completed iteration expects, read back from the transposition table.
#pragma once

#include "board/board.h"
#include "board/move.h"

namespace search {

// Writes first and then, position after position, the move of each position's own
// table slot into line, while it is legal there, no position repeats and the line
// is shorter than maxLength; returns the length (0 when first is not legal in b).
// Works on a copy: b, its node count and the table stay untouched. line must hold
// maxLength moves; maxLength is at most MaxSearchDepth.
int principalVariation(const board::Board& b, board::Move first, int maxLength, board::Move* line);

}  // namespace search
