// Killer moves: two quiet moves per ply that caused a beta cut-off. Kept for the whole run;
// each search thread keeps its own.
#pragma once

#include <cstdint>

#include "board/move.h"

namespace search {

inline constexpr int killerMovesMaxPly = 12;

// [ply][slot]: slot 0 is the newer killer, slot 1 the older.
constinit inline thread_local board::Move killerMoves[killerMovesMaxPly][2]{};

inline bool killerPly(int ply) { return ply >= 0 && ply < killerMovesMaxPly; }

// 2 for slot 0, 1 for slot 1, 0 otherwise.
inline int isKillerMove(int16_t ply, board::Move move) {
    if (!killerPly(ply)) return 0;
    if (killerMoves[ply][0].SameMove(move)) return 2;
    if (killerMoves[ply][1].SameMove(move)) return 1;
    return 0;
}

inline void saveKillerMove(int16_t ply, board::Move move) {
    move.SetScore(0);
    if (!killerPly(ply)) return;
    if (killerMoves[ply][1].SameMove(move) || killerMoves[ply][0].SameMove(move)) return;
    killerMoves[ply][1] = killerMoves[ply][0];
    killerMoves[ply][0] = move;
}

// This thread's killers.
void clearKillerMoves();

// Every search runs on a thread of its own, yet the killers are kept for the whole
// run: a search takes up the killers the last one put away, and puts its own away
// when it ends.
void takeUpKillerMoves();
void putAwayKillerMoves();

}  // namespace search
