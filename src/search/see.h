// Static exchange evaluation: what a capture wins once the recaptures that pay have been played.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace search {

// Pawn units by piece type (the 3-bit move field; 7 is no piece).
inline constexpr int8_t pieceCaptureValue[8] = {0, 1, 3, 3, 5, 9, 10, 0};

struct SeeResult {
    int8_t value;
    bool legal;  // false when the capture leaves the mover's king attacked; value is then 0
};

// Net gain of the side to move's best sequence of captures on square, never negative.
int8_t see(board::Board& b, board::Square square);

// The value of move (a capture or en passant capture of the side to move); may be negative.
SeeResult seeCapture(board::Board& b, board::Move move);

}  // namespace search
