// The driver's root: one iteration of the ordinary root search, and the root loop
// that gives several root moves exact scores of their own.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"

namespace search {

struct RootIteration {
    int16_t score = 0;
    board::Move move{};  // the move to answer with; when cut short, the best fully searched move or 0
    uint8_t flag = 0;    // kind of score (TTExact, TTLowerBound, TTUpperBound)
    // Cut short only: move came after the first root move and beat it, both searched
    // to the end; score is then move's.
    bool overtook = false;
};

// PVSearch at the root at depth, then the move and kind to report, read from the
// root's slot when it is the root's, else from the root's own record. false when a
// limit cut the iteration short.
bool searchRoot(board::Board& b, int depth, board::Move fallback, RootIteration& out);

// One root line: a move, its score and the kind of score.
struct RootLine {
    board::Move move{};
    int16_t score = 0;
    uint8_t bound = 0;  // TTExact unless the ordinary root search said otherwise
};

// Searches each of moves[0..count) at depth and keeps the `want` best with exact
// scores in lines[0..lineCount), best first (a move that ties the last kept one
// stays out). Every move of the list must be legal in b. false when a limit cut
// the loop short; lines then hold the moves searched to the end so far.
bool searchRootLines(board::Board& b, const board::Move* moves, int count, int depth, int want, RootLine* lines,
                     int& lineCount);

}  // namespace search
