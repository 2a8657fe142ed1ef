/*
 * Passes a position to game::evaluate with a NoTrace object, so users of the header need not see
 * the evaluation terms.
 */
#include "evaluation/gameEval.h"

#include "evaluation/gameEvalTerms.h"

namespace evaluation {

int16_t evaluateForGame(const board::Board& b) {
    game::NoTrace none;
    return game::evaluate(b, none);
}

}  // namespace evaluation
