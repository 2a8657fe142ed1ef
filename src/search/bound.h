// The kind of a score, as both searches store it in their tables and report it:
// exact, or a bound that the true score lies at or beyond.
#pragma once

#include <cstdint>

namespace search {

enum Bound : uint8_t {
    BoundExact = 0,
    BoundLower = 1,  // the score failed high: the true one is at least this
    BoundUpper = 2,  // failed low: at most this
    BoundNone = 3,   // no score, as a table entry that holds only an evaluation
};

// Whether a score of kind `kind` may stand for a bound on side `side` (BoundLower or
// BoundUpper): an exact score stands for either.
constexpr bool boundHolds(uint8_t kind, Bound side) { return kind == side || kind == BoundExact; }

}  // namespace search
