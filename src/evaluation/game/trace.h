// What the game evaluation's terms share: the weight table, the attack maps of a
// position, and the trace that the tuner reads each weight's coefficient from.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "evaluation/game/masks.h"
#include "evaluation/game/weightValues.h"
#include "evaluation/game/weights.h"

namespace evaluation::game {

static_assert(sizeof(weights) / sizeof(weights[0]) == termCount, "a weight for every term");

// The engine's evaluation records nothing.
struct NoTrace {
    static constexpr bool enabled = false;
};

// The tuner's: White's count minus Black's for every weight, and what the sums
// are blended with. The score is linear in the weights given these.
struct Trace {
    static constexpr bool enabled = true;
    int16_t coef[termCount] = {};
    int phase = 0;         // 0 (bare kings and pawns) to 256 (all pieces): the middlegame share
    int scale = 64;        // the endgame sum's scale, out of 64
    int fade = 200;        // the halfmove clock's fade, out of 200
    bool special = false;  // scored by an endgame rule, not by the weights
    int score = 0;         // the evaluation from White's side
};

struct PawnTable;

template <class T>
struct State {
    const board::Board& b;
    T& trace;
    PawnTable* pawnTable = nullptr;  // where the engine's evaluation keeps pawn structures
    Score score[2] = {0, 0};
    Bitboard pawnAttacks[2];
    Bitboard attacks[2][7] = {};  // by piece type; 0 is every piece together
    Bitboard kingZone[2];
    Bitboard mobilityArea[2];
    Bitboard passed = 0;  // both sides' passed pawns
    int kingAttackers[2] = {0, 0};
    int zoneAttacks[2][7] = {};

    State(const board::Board& board, T& t) : b(board), trace(t) {}

    const Bitboard* pieces(Color c) const { return b.Bitboards[c]; }

    void add(Color c, int index, int count = 1) {
        score[c] += weights[index] * count;
        if constexpr (T::enabled)
            trace.coef[index] = static_cast<int16_t>(trace.coef[index] + (c == board::White ? count : -count));
    }
};

}  // namespace evaluation::game
