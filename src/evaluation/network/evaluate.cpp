/*
 * Lets the rules decide first and runs the network only when they leave the score open, so ruled
 * positions cost no accumulator work. Both ways end in finalScore, which takes White's view.
 */
#include "evaluation/network/evaluate.h"

#include "evaluation/game/terms.h"

namespace evaluation::network {

int16_t evaluate(AccumulatorStack& stack, int ply, const board::Board& b) {
    int white = 0;
    if (!game::ruledScore(b, white) && game::endgameScale(b, board::White) != 0 &&
        game::endgameScale(b, board::Black) != 0) {
        // The stack must hold a network here, as the pointer is dereferenced unchecked. A score of
        // 30 with Black to move becomes -30 for White.
        const int own = networkScore(*stack.network(), stack.at(ply, b), b.WhiteToMove);
        white = b.WhiteToMove == board::White ? own : -own;
    }
    return game::finalScore(b, white);
}

}  // namespace evaluation::network
