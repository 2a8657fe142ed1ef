// The irreversible state of one ply, saved by the generators and restored by UnMakeMove.
#pragma once

#include <cstdint>

#include "constants.h"

namespace board {

struct UnMakeInfo {
    uint64_t Hash;
    uint8_t Castling;
    Square Enpassant;
    uint8_t HalfmoveClock;
};

}  // namespace board
