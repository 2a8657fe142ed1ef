#include "evaluation/gameEval.h"

#include "evaluation/evaluate.h"

namespace evaluation {

// Until the game search has an evaluation of its own, it uses the engine's.
int16_t evaluateForGame(const board::Board& b) { return Evaluate(b); }

}  // namespace evaluation
