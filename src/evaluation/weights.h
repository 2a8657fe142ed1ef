// Evaluation weights: the two material columns, mobility, tempo and the game-phase weights.
#pragma once

#include <cstdint>

namespace evaluation {

// Rows of the weight tables.
inline constexpr int openingPhase = 0;
inline constexpr int endPhase = 1;

// [phase row][piece type]: None, Pawn, Knight, Bishop, Rook, Queen, King.
inline constexpr int64_t materialWeights[2][7] = {
    {0, 100, 400, 400, 600, 1200, 0},
    {0, 100, 350, 350, 525, 1000, 0},
};
inline constexpr int64_t mobilityWeights[2][7] = {
    {0, 0, 10, 10, 10, 0, 0},
    {0, 0, 10, 10, 10, 0, 0},
};

inline constexpr int64_t tempoWeight = 28;

// Kings and pawns do not count towards the phase.
inline constexpr int64_t pawnPhase = 0;
inline constexpr int64_t knightPhase = 1;
inline constexpr int64_t bishopPhase = 1;
inline constexpr int64_t rookPhase = 2;
inline constexpr int64_t queenPhase = 4;
inline constexpr int64_t totalPhase = 24;

// The fade reaches zero at this halfmove clock and stays there.
inline constexpr int64_t clockFadeEnd = 100;

// Only impossible positions (dozens of queens) get past this; clamping keeps such
// a static score from wrapping round to the other sign or looking like a mate.
inline constexpr int64_t maxStaticScore = 30000;

}  // namespace evaluation
