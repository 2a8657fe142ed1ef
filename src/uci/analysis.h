// What terminal users of the standard dialect type first: "d" (the board and its
// FEN), "eval" (the game evaluation term by term) and "go perft N". Interfaces
// never send them; their lines are plain text, not UCI.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"

namespace uci {

// The board from White's side, rank 8 first, then its FEN (the fullmove number
// from gamePly) and its key; castling in Shredder-FEN when chess960.
std::vector<std::string> boardLines(const board::Board& b, int gamePly, bool chess960);

// The game evaluation of b: each term's middlegame and endgame sums (White's less
// Black's), the phase and scales they are blended with, and the score from White's
// side and the side to move's, as the game search sees it.
std::vector<std::string> evalLines(const board::Board& b);

// "go perft N": every legal move with the leaves of its subtree at depth N, then
// the total. b comes back as it was.
std::vector<std::string> perftLines(board::Board& b, int depth, bool chess960);

// The deepest "go perft" the front end takes: deeper ones run for hours, and
// the command loop answers nothing meanwhile.
inline constexpr int maxPerftDepth = 8;

}  // namespace uci
