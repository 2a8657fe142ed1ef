#include "evaluation/game/eval.h"

#include "evaluation/game/terms.h"

namespace evaluation::game {

int16_t evaluate(const board::Board& b) {
    NoTrace none;
    return evaluate(b, none);
}

}  // namespace evaluation::game
