/*
 * Turns a search score into win, draw and loss chances with two mirrored logistic curves whose
 * midpoint and width depend on the material left, the draw taking the remainder so that the sum is
 * exactly 1000.
 */
#include <cmath>

#include "evaluation/game/eval.h"
#include "evaluation/game/wdlValues.h"

namespace evaluation::game {

Wdl wdlFromScore(int scoreCp, const board::Board& b) {
    if (scoreCp > maxStaticScore) return {1000, 0, 0};
    if (scoreCp < -maxStaticScore) return {0, 0, 1000};
    int material = 0;
    for (board::Color c : {board::White, board::Black})
        material += board::PopCount(b.Bitboards[c][board::Pawn]) +
                    3 * board::PopCount(b.Bitboards[c][board::Knight] | b.Bitboards[c][board::Bishop]) +
                    5 * board::PopCount(b.Bitboards[c][board::Rook]) +
                    9 * board::PopCount(b.Bitboards[c][board::Queen]);
    // The fit saw at most the starting material.
    const double t = (material < 78 ? material : 78) / 78.0;
    // The score at which a win reaches 500 per mille: about 57.6 with full material, where a score
    // of 0 gives 431, 138 and 431.
    const double a = game::wdlA[0] + game::wdlA[1] * t;
    double scale = game::wdlB[0] + game::wdlB[1] * t;
    scale = scale < 1 ? 1 : scale;
    const double s = scoreCp;
    const int win = static_cast<int>(std::lround(1000 / (1 + std::exp(-(s - a) / scale))));
    const int loss = static_cast<int>(std::lround(1000 / (1 + std::exp(-(-s - a) / scale))));
    return {win, 1000 - win - loss, loss};
}

}  // namespace evaluation::game
