// Running material sums kept by MakeMove and UnMakeMove, so that the evaluation
// reads three numbers instead of counting every piece type at every leaf.
#pragma once

#include <array>
#include <cstdint>

#include "constants.h"
#include "evaluation/weights.h"

namespace board {

// One piece's share of the sums: its weight in each material column, signed by
// colour (White counts up, Black down), and its game-phase weight.
struct MaterialShare {
    int32_t opening;
    int32_t endGame;
    int32_t phase;
};

namespace detail {

constexpr std::array<std::array<MaterialShare, 8>, 2> makeMaterialShares() {
    std::array<std::array<MaterialShare, 8>, 2> shares{};
    constexpr int64_t phaseWeights[7] = {0,
                                         evaluation::pawnPhase,
                                         evaluation::knightPhase,
                                         evaluation::bishopPhase,
                                         evaluation::rookPhase,
                                         evaluation::queenPhase,
                                         0};
    for (int color = 0; color < 2; ++color)
        for (int piece = Pawn; piece <= King; ++piece) {
            const int32_t sign = color == White ? 1 : -1;
            shares[color][piece] = {
                static_cast<int32_t>(sign * evaluation::materialWeights[evaluation::openingPhase][piece]),
                static_cast<int32_t>(sign * evaluation::materialWeights[evaluation::endPhase][piece]),
                static_cast<int32_t>(phaseWeights[piece])};
        }
    return shares;
}

}  // namespace detail

// [colour][piece type]; None and the unused code 7 add nothing.
inline constexpr std::array<std::array<MaterialShare, 8>, 2> materialShares = detail::makeMaterialShares();

// The sums of a whole position, from the piece counts.
struct MaterialSums {
    int32_t opening = 0;  // White minus Black, opening weights
    int32_t endGame = 0;  // White minus Black, endgame weights
    int32_t phase = 0;    // phase weights of both sides' pieces

    void add(Color color, Piece piece) {
        const MaterialShare& s = materialShares[color & 1][piece & 7];
        opening += s.opening;
        endGame += s.endGame;
        phase += s.phase;
    }
    void change(Color color, Piece piece, int count) {
        const MaterialShare& s = materialShares[color & 1][piece & 7];
        opening += count * s.opening;
        endGame += count * s.endGame;
        phase += count * s.phase;
    }
    void remove(Color color, Piece piece) {
        const MaterialShare& s = materialShares[color & 1][piece & 7];
        opening -= s.opening;
        endGame -= s.endGame;
        phase -= s.phase;
    }
};

}  // namespace board
