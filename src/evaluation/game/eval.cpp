#include "evaluation/game/eval.h"

#include "evaluation/game/terms.h"

namespace evaluation::game {

int16_t evaluate(const board::Board& b, PawnTable& pawns) {
    NoTrace none;
    return evaluate(b, none, &pawns);
}

int16_t evaluate(const board::Board& b) {
    // Callers without a table of their own (the tuner, tests) get one per thread.
    thread_local PawnTable pawns;
    return evaluate(b, pawns);
}

}  // namespace evaluation::game
