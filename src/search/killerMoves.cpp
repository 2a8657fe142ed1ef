#include "search/killerMoves.h"

#include <algorithm>

namespace search {

namespace {

// Between searches; a search thread reads it before its search and writes it after.
board::Move keptKillers[killerMovesMaxPly][2]{};

}  // namespace

void clearKillerMoves() { std::fill(&killerMoves[0][0], &killerMoves[0][0] + killerMovesMaxPly * 2, board::Move{}); }

void takeUpKillerMoves() {
    std::copy(&keptKillers[0][0], &keptKillers[0][0] + killerMovesMaxPly * 2, &killerMoves[0][0]);
}

void putAwayKillerMoves() {
    std::copy(&killerMoves[0][0], &killerMoves[0][0] + killerMovesMaxPly * 2, &keptKillers[0][0]);
}

}  // namespace search
