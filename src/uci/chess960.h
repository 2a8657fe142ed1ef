// Chess960 in the standard dialect: its FEN castling fields and its castling notation.
#pragma once

#include <string>

#include "board/board.h"

namespace uci {

// What is wrong with a Chess960 castling field (Shredder-FEN's rook files, X-FEN's
// KQkq for the outermost rook), given the board's pieces; empty when nothing is. A
// right names a rook of its colour on the back rank, with the king between it and
// the other side, and a colour has at most one right a side.
std::string castlingProblem960(const std::string& field, const board::Board& pieces);

// The notation of the search's report lines, fixed at "go": with chess960 castling
// is written as the king taking its own rook, as placed on b.
void setMoveNotation(const board::Board& b, bool chess960);
std::string moveText(board::Move move);

}  // namespace uci
