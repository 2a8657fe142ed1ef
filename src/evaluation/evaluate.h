// Static evaluation: material and mobility blended over the game phase, tempo, and a fade
// with the halfmove clock. The score is from the side to move's point of view.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "evaluation/material.h"
#include "evaluation/mobility.h"
#include "evaluation/tempo.h"
#include "evaluation/weights.h"

namespace evaluation {

// The phase from the summed phase weights of both sides' pieces.
inline int64_t phaseFromWeight(int64_t weight) {
    int64_t phase = totalPhase - weight;
    if (phase < 0) phase = 0;  // promoted pieces beyond the starting set
    return (phase * 256 + 12) / 24;
}

// 0 with the full starting set of pieces, 256 with only kings and pawns left.
inline int64_t gamePhase(const board::Board& b) {
    const auto both = [&b](board::Piece piece) {
        return int64_t{board::PopCount(b.Bitboards[board::White][piece]) +
                       board::PopCount(b.Bitboards[board::Black][piece])};
    };
    return phaseFromWeight(knightPhase * both(board::Knight) + bishopPhase * both(board::Bishop) +
                           rookPhase * both(board::Rook) + queenPhase * both(board::Queen));
}

// The score from the mobility differences (White's minus Black's) of knights,
// bishops and rooks.
inline int16_t scoreWithMobility(const board::Board& b, int64_t knights, int64_t bishops, int64_t rooks) {
    const int64_t turn = b.WhiteToMove == board::White ? 1 : -1;
    // The board keeps the material columns and the phase weight up to date.
    int64_t openingEval = b.Material.opening, endGameEval = b.Material.endGame;
    for (int row : {openingPhase, endPhase}) {
        int64_t& column = row == openingPhase ? openingEval : endGameEval;
        column += knights * mobilityWeights[row][board::Knight] + bishops * mobilityWeights[row][board::Bishop] +
                  rooks * mobilityWeights[row][board::Rook];
    }
    const int64_t phase = phaseFromWeight(b.Material.phase);
    int64_t score = (endGameEval * (256 - phase) + openingEval * phase) / 256;
    score += tempo(b.WhiteToMove);

    // The clock keeps counting past 100 (and wraps at 255); the fade stops at zero
    // instead of turning the sign.
    const int64_t clock = b.HalfmoveClock;
    score = clock >= clockFadeEnd ? 0 : score * (clockFadeEnd - clock) / clockFadeEnd;

    if (score > maxStaticScore) score = maxStaticScore;
    if (score < -maxStaticScore) score = -maxStaticScore;
    return static_cast<int16_t>(score * turn);
}

inline int16_t Evaluate(const board::Board& b) {
    // One attack walk per piece type serves both columns.
    return scoreWithMobility(b, mobilityOf<board::Knight>(b, board::White) - mobilityOf<board::Knight>(b, board::Black),
                             mobilityOf<board::Bishop>(b, board::White) - mobilityOf<board::Bishop>(b, board::Black),
                             mobilityOf<board::Rook>(b, board::White) - mobilityOf<board::Rook>(b, board::Black));
}

// Evaluate for a position one move away from the cached one: the attack walks of
// the pieces the move left alone are reused.
inline int16_t EvaluateChild(const board::Board& child, const ReachCache& parent) {
    const board::Bitboard changed = parent.occupied ^ child.occupied;
    const auto diff = [&]<board::Piece piece>() {
        return int64_t{parent.mobilityOf<piece>(child, board::White, changed)} -
               parent.mobilityOf<piece>(child, board::Black, changed);
    };
    return scoreWithMobility(child, diff.template operator()<board::Knight>(),
                             diff.template operator()<board::Bishop>(), diff.template operator()<board::Rook>());
}

}  // namespace evaluation
