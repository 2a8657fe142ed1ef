// The evaluation of the game search: the score of a position from the side to
// move's point of view, within +-maxStaticScore. Safe to call from every search
// thread at once.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "evaluation/game/pawnTable.h"

namespace evaluation::game {

// Scores past it are left to mates.
inline constexpr int maxStaticScore = 30000;

// With the caller's pawn table (a search thread's, kept warm from move to move), or
// with one the calling thread owns.
int16_t evaluate(const board::Board& b, PawnTable& pawns);
int16_t evaluate(const board::Board& b);

// Chances of a win, a draw and a loss in per mille (summing to 1000), from the
// side to move's point of view, for a search score in centipawns: a model of
// score and material fitted on Kestrum's own games. Scores past maxStaticScore
// (mates) are a sure win or loss.
struct Wdl {
    int win, draw, loss;
};
Wdl wdlFromScore(int scoreCp, const board::Board& b);

}  // namespace evaluation::game
